#include "database/paragraph_prefetch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dos/text_reader.h"
#include "test_support.h"

namespace korvada {
namespace {

using testing::ScopedTempDir;
using testing::WriteFile;

// What the read ahead used to append: ReadSlowParagraph's lines, each
// with CR LF.
std::string ByLines(dos::DosTextReader& text, std::uint64_t start,
                    std::uint64_t size) {
  std::string out;
  ReadSlowParagraph(text, start, size, [&](std::string_view line) {
    out += line;
    out += "\r\n";
  });
  return out;
}

void ExpectSameFromEveryOffset(const std::string& bytes) {
  ScopedTempDir dir;
  WriteFile("KORVADA.TXT", bytes);
  dos::DosTextReader by_lines("KORVADA.TXT");
  dos::DosTextReader appended("KORVADA.TXT");
  for (size_t start = 0; start <= bytes.size(); ++start) {
    // The expected size as given, short and past the end.
    for (const std::uint64_t size : {std::uint64_t{0}, std::uint64_t{3},
                                     std::uint64_t{bytes.size() - start}}) {
      std::string out = "kept";
      AppendSlowParagraph(appended, start, size, out);
      ASSERT_EQ(out, "kept" + ByLines(by_lines, start, size))
          << "from " << start << ", size " << size;
    }
  }
}

TEST(AppendSlowParagraph, AppendsWhatTheLineReadsGive) {
  // Line ends of each kind, blank lines of spaces and controls, a line
  // blank in its first 80 bytes only, lines past 255 bytes, Ctrl-Z and a
  // last line with no end.
  ExpectSameFromEveryOffset(
      "A1\r\nA2\rA3\nA4\r\n \t\r\nB1\r\n\r\r\n" + std::string(80, ' ') +
      "x\r\nC1 " + std::string(300, 'c') + "\r\n\r\n" + std::string(255, 'd') +
      "\nD2\r\n\x01\r\nE1\x1a" + "after\r\n\r\nlast");
}

TEST(AppendSlowParagraph, AppendsWhatTheLineReadsGiveOnRandomText) {
  const std::string alphabet = "ab \t\r\n\r\n\x1a";
  std::mt19937 random(5);
  for (int n = 0; n < 40; ++n) {
    std::string bytes(random() % 200, ' ');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    ExpectSameFromEveryOffset(bytes);
  }
}

}  // namespace
}  // namespace korvada
