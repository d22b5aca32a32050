/*
 * Writes bulletin trees into the current directory and spells out, byte for byte, the database a
 * run should build from the smallest one. The paths are relative, so a scratch directory such as a
 * live ScopedTempDir has to be current first. MakeBulletins and ExpectedDatabase go together: a
 * changed text, date or name in one must be carried into the other.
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
  // The dates are set after the writes, which would otherwise leave the current time. Date order
  // (files 1, 3, 2) differs from reading order.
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
  const std::string p1 =
      DosLines({"ARRL DX BULLETIN Q9ZZ", "Q1AB is active from the island.",
                "QSL via Q2CD."});
  const std::string p2 = DosLines({"Q1AB again; Q1AB twice here."});
  const std::string p5 = DosLines({"9A1A and Q1AB are on the air."});
  const std::string p6 =
      DosLines({"OPDX title", "Q1AB and Q2CD and PJ2ABCDEFGHIJK."});
  // The index and each keyword section end in &&. p1 appears three times because it holds Q1AB,
  // Q2CD and QSL, but p2 only once although it names Q1AB twice. Q9ZZ stands only in a first line,
  // so it has no section.
  return DosLines({"INDEX", "", "9: 9A1A ", "P: PJ2ABCDEFGHIJK ",
                   "Q: Q1AB Q2CD QSL ", "&&", "9A1A"}) +
         p5 + f2 + "&&\r\nPJ2ABCDEFGHIJK\r\n" + p6 + f3 + "&&\r\nQ1AB\r\n" +
         p1 + f1 + p2 + f1 + p6 + f3 + p5 + f2 + "&&\r\nQ2CD\r\n" + p1 + f1 +
         p6 + f3 + "&&\r\nQSL\r\n" + p1 + f1 + "&&\r\n";
}

namespace {

// Nine calls for line `line` of a bulletin.
std::string Callsigns(int line) {
  std::string text;
  for (int i = 0; i < 9; ++i) {
    // n = 275 gives Q5BB. The calls repeat after 10 * 26 * 26 = 6760, so the 36,000 references
    // share 6760 keywords.
    const int n = line * 9 + i;
    text += "Q" + std::to_string(n % 10) +
            static_cast<char>('A' + n / 10 % 26) +
            static_cast<char>('A' + n / 260 % 26) + " ";
  }
  return text;
}

}  // namespace

void MakeManyReferences() {
  std::string text = "Many calls\r\n";
  for (int line = 0; line < 4000; ++line) text += Callsigns(line) + "\r\n\r\n";
  WriteFile("ARRLDXB/MANY.TXT", text);
  MakeDirectory("opdx");
}

void MakeManyParagraphs() {
  std::vector<std::string> lines = {"Bulletin title"};
  for (int i = 0; i < 1600; ++i) {
    lines.push_back("Q1AB and Q2CD were heard on " + std::to_string(i) + ".");
    lines.push_back("");
  }
  WriteFile("ARRLDXB/ARLD001.TXT", DosLines(lines));
  WriteFile("OPDX/OPDX001.TXT", DosLines(lines));
}

void MakeLargeText(int lines) {
  for (int file = 0; file < 20; ++file) {
    std::string text = "Bulletin " + std::to_string(file) + "\r\n";
    for (int paragraph = 0; paragraph < 60; ++paragraph) {
      // File 3, paragraph 47 gives Q7DE, and no call occurs twice. Even with one line per
      // paragraph the text passes 64 KiB: 1200 * 84 = 100,800 bytes plus titles.
      std::string words =
          "Q" + std::to_string(paragraph % 10) + static_cast<char>('A' + file) +
          static_cast<char>('A' + paragraph / 10) + " was heard";
      words.resize(80, '.');
      text += words + "\r\n";
      for (int line = 1; line < lines; ++line) {
        text += std::string(80, '.') + "\r\n";
      }
      text += "\r\n";
    }
    WriteFile("ARRLDXB/F" + std::to_string(file) + ".TXT", text);
  }
  MakeDirectory("opdx");
}

// The spelling opdx matches the makers that create it so, not MakeManyParagraphs, which creates
// OPDX.
const std::set<std::string> kAfterNormalRun = {"ARRLDXB", "opdx",
                                               "KORVADA.FUL"};

}  // namespace korvada::testing
