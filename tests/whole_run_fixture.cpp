/*
 * Provides the input of a whole run and the exact output expected from it. The bulletins and the
 * expected database describe the same texts and dates, so a change to one needs a matching change
 * to the other.
 */
#include "whole_run_fixture.h"

#include "test_support.h"

namespace korvada::testing {

void MakeBulletins() {
  WriteFile(
      "ARRLDXB/ARLD001.TXT",
      DosLines({"ARRL DX BULLETIN Q9ZZ", "Q1AB is active from the island.",
                "QSL via Q2CD.", "", "Q1AB again; Q1AB twice here."}));
  WriteFile("ARRLDXB/ARLD002.TXT",
            DosLines({"Weekly news", "", "", "9A1A and Q1AB are on the air."}));
  WriteFile("opdx/OPDXBULLETIN100.TXT",
            DosLines({"OPDX title", "Q1AB and Q2CD and PJ2ABCDEFGHIJK."}));
  // Times are set after writing, since a write would renew them. File 3 is dated between files 1
  // and 2, so date order differs from reading order.
  SetModificationTime("ARRLDXB/ARLD001.TXT", LocalTime(2024, 3, 10));
  SetModificationTime("ARRLDXB/ARLD002.TXT", LocalTime(2024, 3, 12));
  SetModificationTime("opdx/OPDXBULLETIN100.TXT", LocalTime(2024, 3, 11));
}

// The database of MakeBulletins. The references sort by date code
// (8#* 8#+ 8#, for the 10th to the 12th), so under Q1AB file 3 comes
// before file 2. PJ2ABCDEFGHIJK's reference line is 22 characters long
// and still points at paragraph 6.
std::string ExpectedDatabase() {
  const std::string spaces(54, ' ');
  const std::string f1 = spaces + "[ARRLDXB\\ARLD001.TXT]\r\n--\r\n";
  const std::string f2 = spaces + "[ARRLDXB\\ARLD002.TXT]\r\n--\r\n";
  const std::string f3 = spaces + "[OPDX\\OPDXBULLETIN100]\r\n--\r\n";
  // The title belongs to the paragraph and is printed with it, though Q9ZZ gets no entry of its
  // own.
  const std::string p1 =
      DosLines({"ARRL DX BULLETIN Q9ZZ", "Q1AB is active from the island.",
                "QSL via Q2CD."});
  // Q1AB occurs twice here, but the paragraph is listed once.
  const std::string p2 = DosLines({"Q1AB again; Q1AB twice here."});
  const std::string p5 = DosLines({"9A1A and Q1AB are on the air."});
  const std::string p6 =
      DosLines({"OPDX title", "Q1AB and Q2CD and PJ2ABCDEFGHIJK."});
  // The index groups entries by first character. Each section then holds the entry, its
  // paragraphs, each followed by its file's footer, and a closing "&&".
  return DosLines({"INDEX", "", "9: 9A1A ", "P: PJ2ABCDEFGHIJK ",
                   "Q: Q1AB Q2CD QSL ", "&&", "9A1A"}) +
         p5 + f2 + "&&\r\nPJ2ABCDEFGHIJK\r\n" + p6 + f3 + "&&\r\nQ1AB\r\n" +
         p1 + f1 + p2 + f1 + p6 + f3 + p5 + f2 + "&&\r\nQ2CD\r\n" + p1 + f1 +
         p6 + f3 + "&&\r\nQSL\r\n" + p1 + f1 + "&&\r\n";
}

// The two input directories plus the database, so a leftover work file would show up as a
// difference.
const std::set<std::string> kAfterNormalRun = {"ARRLDXB", "opdx",
                                               "KORVADA.FUL"};

}  // namespace korvada::testing
