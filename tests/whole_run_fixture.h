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

// More references than the sort sorts on one thread (36,000 in one
// bulletin), each line a paragraph of its own, and an empty opdx.
void MakeManyReferences();

// Two bulletins, ARRLDXB\ARLD001.TXT and OPDX\OPDX001.TXT, of 1600
// paragraphs each: every work file takes several writes of the writers'
// 64 KiB buffers.
void MakeManyParagraphs();

// A text too large for a load into 64 KiB, so that slow mode reads its
// paragraphs ahead: twenty bulletins of sixty paragraphs, each of `lines`
// full lines, the first with one call, and an empty opdx.
void MakeLargeText(int lines = 1);

// The entries of the run's directory after a normal run.
extern const std::set<std::string> kAfterNormalRun;

}  // namespace korvada::testing
