#pragma once

#include <set>
#include <string>

namespace korvada::testing {

// Three bulletins, read in this order: ARRLDXB\ARLD001.TXT (10 March 2024,
// file 1, paragraphs 1 and 2), ARRLDXB\ARLD002.TXT (12 March, file 2,
// paragraphs 3 to 5, of which 4 is a lone blank line) and
// OPDX\OPDXBULLETIN100.TXT (11 March, file 3, paragraph 6; its footer shows
// the path without ".TXT", its first 20 characters), in the directories
// ARRLDXB and opdx. First lines are never searched.
void MakeBulletins();

// The database of MakeBulletins, built as KORVADA.FUL.
std::string ExpectedDatabase();

// The entries of the run's directory after a normal run.
extern const std::set<std::string> kAfterNormalRun;

}  // namespace korvada::testing
