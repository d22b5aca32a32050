/*
 * Reads DOS text files through DosTextReader: by line into a ShortString, by appending to a
 * string, or as a mapping of plain CR LF lines. The cases fix what ends a line, what ends the
 * file, and how offsets and seeks behave across buffer fills. The last ones cover failures, both
 * at opening and when the file changes size while it is being read, as run-time error codes.
 */
#include "dos/text_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "dos/text_writer.h"
#include "error_code.h"
#include "test_support.h"

namespace korvada::dos {
namespace {

using korvada::testing::ErrorOf;
using korvada::testing::MakeDirectory;
using korvada::testing::ScopedTempDir;
using korvada::testing::WriteFile;

using Lines = std::vector<std::string>;

// Reads lines into strings of `capacity` until AtEnd says the file is done.
Lines ReadAll(std::string_view dos_name, int capacity = 255) {
  DosTextReader reader(dos_name);
  Lines lines;
  ShortString line(capacity);
  // AtEnd has to be asked before each read, since ReadLine at the end still gives an empty line,
  // which would be counted as one from the file.
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    lines.push_back(line.str());
  }
  return lines;
}

TEST(DosTextReader, SplitsLinesAndStopsAtCtrlZ) {
  struct Case {
    std::string_view bytes;
    Lines lines;
  };
  // CR LF, a lone CR and a lone LF each end one line, so in "A\r\r\nB" the first CR ends A and the
  // second, with its LF, ends an empty line. Ctrl-Z ends the file wherever it stands, and a last
  // line without an end still counts.
  const Case cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\nB\n", {"A", "B"}},
      {"A\r\nB\rC\nD", {"A", "B", "C", "D"}},
      {"A\r\n\nB", {"A", "", "B"}},  // only the first LF belongs to the CR
      {"A\n\rB", {"A", "", "B"}},    // CR after LF is a line end of its own
      {"A\r\r\nB", {"A", "", "B"}},
      {"\r\n\r\n", {"", ""}},
      {"last", {"last"}},
      {"", {}},
      {"A\r\nB\x1A"
       "C\r\nD\r\n",
       {"A", "B"}},
      {"A\r\n\x1A", {"A"}},
      {"\x1A"
       "A\r\n",
       {}},
      {std::string_view("N\0L\r\n", 5), {std::string("N\0L", 3)}},
      {"\xFF\x80\xE4\t\x01\r\n", {"\xFF\x80\xE4\t\x01"}},
  };
  ScopedTempDir dir;
  for (const Case& c : cases) {
    WriteFile("in.txt", c.bytes);
    EXPECT_EQ(ReadAll("IN.TXT"), c.lines) << ::testing::PrintToString(c.bytes);
  }
}

TEST(DosTextReader, CutsLongLinesAndSkipsTheirRest) {
  ScopedTempDir dir;
  // The first line has 104 characters. What does not fit is dropped up to the line end and never
  // returned as a further line, so at capacity 4 the "5" of "12345" is lost too.
  WriteFile("in.txt", std::string(100, 'x') + "TAIL\r\nnext\r\n12345");
  EXPECT_EQ(ReadAll("in.txt", 80),
            (Lines{std::string(80, 'x'), "next", "12345"}));
  EXPECT_EQ(ReadAll("in.txt", 4), (Lines{"xxxx", "next", "1234"}));
}

TEST(DosTextReader, AppendLineAddsTheCutLineAfterWhatIsThere) {
  ScopedTempDir dir;
  WriteFile("in.txt", std::string(100, 'x') + "\r\nB\rC\x1A" + "D");
  DosTextReader reader("in.txt");
  std::string text = "kept:";
  // The result counts the bytes added, not the length of the string: 80 here, though text now
  // holds 85.
  EXPECT_EQ(reader.AppendLine(text, 80), 80u);
  EXPECT_EQ(reader.AppendLine(text, 80), 1u);
  // A limit of 0 still consumes the line "C", which leaves the reader standing at Ctrl-Z.
  EXPECT_EQ(reader.AppendLine(text, 0), 0u);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.AppendLine(text, 80), 0u);
  EXPECT_EQ(text, "kept:" + std::string(80, 'x') + "B");
}

TEST(DosTextReader, MapsOnlyPlainCrLfLines) {
  struct Case {
    std::string_view bytes;
    size_t width;
    bool plain;
    Lines lines;
  };
  // One exception anywhere makes the whole file unfit for mapping. The width is inclusive: at 2,
  // "BC" passes and "BCD" does not. NUL, tab and high bytes are ordinary text.
  const Case cases[] = {
      {"A\r\nBC\r\n\r\n", 2, true, {"A", "BC", ""}},
      {"", 80, true, {}},
      {"A\r\nBCD\r\n", 2, false, {}},  // a line past the width
      {"A\r\nB", 80, false, {}},       // no line end at the end
      {"A\nB\r\n", 80, false, {}},
      {"A\rB\r\n", 80, false, {}},
      {"A\r\r\n", 80, false, {}},
      {"A\r\n\x1A", 80, false, {}},
      {"A\x1A\r\n", 80, false, {}},
      {std::string_view("N\0\t\xFF\r\n", 6),
       80,
       true,
       {std::string("N\0\t\xFF", 4)}},
  };
  ScopedTempDir dir;
  for (const Case& c : cases) {
    WriteFile("in.txt", c.bytes);
    const DosTextReader reader("in.txt");
    const std::optional<MappedLines> mapped = reader.MapPlainLines(c.width);
    ASSERT_EQ(mapped.has_value(), c.plain) << ::testing::PrintToString(c.bytes);
    if (!mapped) continue;
    Lines lines;
    for (size_t i = 0; i < mapped->lines(); ++i) {
      lines.emplace_back(mapped->line(i));
    }
    EXPECT_EQ(lines, c.lines) << ::testing::PrintToString(c.bytes);
    // The text keeps its line ends, although the single lines come without them.
    EXPECT_EQ(mapped->text(), c.bytes);
  }
}

TEST(DosTextReader, ReadingAtTheEndGivesEmptyLines) {
  ScopedTempDir dir;
  WriteFile("empty.txt", "");
  WriteFile("one.txt",
            "only\r\n\x1A"
            "after\r\n");
  {
    DosTextReader reader("empty.txt");
    EXPECT_TRUE(reader.AtEnd());
    // The old content shows that ReadLine empties the string at the end rather than leaving it
    // alone.
    ShortString line(255, "stale");
    reader.ReadLine(line);
    EXPECT_EQ(line.view(), "");
    EXPECT_TRUE(reader.AtEnd());
  }
  DosTextReader reader("one.txt");
  ShortString line(255);
  EXPECT_FALSE(reader.AtEnd());
  reader.ReadLine(line);
  EXPECT_EQ(line.view(), "only");
  EXPECT_TRUE(reader.AtEnd());  // the next byte is Ctrl-Z
  // Repeated reads must not step over the Ctrl-Z and reach "after".
  for (int i = 0; i < 3; ++i) {
    line = std::string_view("stale");
    reader.ReadLine(line);
    EXPECT_EQ(line.view(), "");
    EXPECT_TRUE(reader.AtEnd());
  }
}

TEST(DosTextReader, LastLineWithoutAnEndIsNotYetTheEnd) {
  ScopedTempDir dir;
  WriteFile("in.txt", "A\r\nB");
  DosTextReader reader("in.txt");
  ShortString line(255);
  reader.ReadLine(line);
  EXPECT_FALSE(reader.AtEnd());
  reader.ReadLine(line);
  EXPECT_EQ(line.view(), "B");
  EXPECT_TRUE(reader.AtEnd());
}

TEST(DosTextReader, SeeksToRememberedOffsets) {
  // Far more than one buffer, so seeks land both inside and outside it.
  std::string bytes;
  Lines lines;
  // Uneven lengths and a mix of LF and CR LF ends mean a line's offset cannot be worked out from
  // its number.
  for (int i = 0; i < 20000; ++i) {
    lines.push_back("line " + std::to_string(i) + std::string(i % 13, '.'));
    bytes += lines.back() + (i % 3 == 0 ? "\n" : "\r\n");
  }
  ScopedTempDir dir;
  WriteFile("big.txt", bytes);
  DosTextReader reader("big.txt");
  ShortString line(255);
  std::vector<std::uint64_t> offsets;
  for (const std::string& expected : lines) {
    // Taken before the read, so offsets[i] is where line i starts, however far ahead the buffer
    // has been filled.
    offsets.push_back(reader.Offset());
    reader.ReadLine(line);
    ASSERT_EQ(line.str(), expected);
  }
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.Offset(), bytes.size());

  // With and without a hint of the bytes wanted, some too small for a line.
  size_t hint = 0;
  // The order mixes long jumps, a step back by one line and returns to the start. The hints run 0,
  // 3, 24, 171 and then repeat; 3 is shorter than any line here, so a hint must not limit what can
  // be read.
  for (const size_t index : {0, 17000, 16999, 5, 12345, 19999, 0, 3000, 9}) {
    reader.SeekTo(offsets[index], hint);
    hint = (hint * 7 + 3) % 200;
    EXPECT_EQ(reader.Offset(), offsets[index]);
    // Read on across several buffer fills after the seek.
    for (size_t i = index; i < std::min(lines.size(), index + 3000); ++i) {
      reader.ReadLine(line);
      ASSERT_EQ(line.str(), lines[i]) << "after seeking to line " << index;
    }
  }
  reader.SeekTo(offsets[19999]);
  reader.ReadLine(line);
  EXPECT_TRUE(reader.AtEnd());
  // Seeking back has to clear the end state reached just before.
  reader.SeekTo(0);
  EXPECT_FALSE(reader.AtEnd());
  reader.ReadLine(line);
  EXPECT_EQ(line.str(), lines[0]);
}

TEST(DosTextReader, CrLfSplitAcrossReadsIsOneLineEnd) {
  // The first read takes 64 KiB; after a seek far back reads start at 4 KiB.
  std::string bytes(4095, 'a');
  bytes += "\r\n";
  // The first CR is at 4095 and its LF at 4096; this padding puts the second pair at 65535 and
  // 65536. Each pair thus straddles a read boundary.
  bytes += std::string(65535 - bytes.size(), 'b');
  bytes += "\r\nlast\r\n";
  ASSERT_EQ(bytes[4095], '\r');
  ASSERT_EQ(bytes[65535], '\r');
  ScopedTempDir dir;
  WriteFile("in.txt", bytes);
  const Lines expected = {std::string(255, 'a'), std::string(255, 'b'), "last"};
  DosTextReader reader("in.txt");
  ShortString line(255);
  // The first pass meets the 64 KiB boundary and the second, after the seek, the 4 KiB one. An LF
  // taken for a line end of its own would show up as an extra empty line.
  for (int pass = 0; pass < 2; ++pass) {
    Lines lines;
    while (!reader.AtEnd()) {
      reader.ReadLine(line);
      lines.push_back(line.str());
    }
    EXPECT_EQ(lines, expected) << "pass " << pass;
    reader.SeekTo(0);
  }
}

TEST(DosTextReader, SeekToZeroRereadsASmallFile) {
  ScopedTempDir dir;
  WriteFile("in.txt", "one\r\ntwo\r\n");
  DosTextReader reader("in.txt");
  ShortString line(255);
  reader.ReadLine(line);
  const std::uint64_t second = reader.Offset();
  EXPECT_EQ(second, 5u);
  reader.ReadLine(line);
  // This third read is already past the last line, so the seek below starts from a reader that has
  // run out.
  reader.ReadLine(line);
  EXPECT_TRUE(reader.AtEnd());
  reader.SeekTo(0);
  reader.ReadLine(line);
  EXPECT_EQ(line.view(), "one");
  reader.SeekTo(second);
  reader.ReadLine(line);
  EXPECT_EQ(line.view(), "two");
}

TEST(DosTextReader, OpenFailuresAreRunTimeErrors) {
  ScopedTempDir dir;
  MakeDirectory("adir");
  WriteFile("file", "x");
  struct Case {
    std::string_view dos_name;
    int error;
  };
  // Error 2 means only the last component is missing; 3 means the path to it fails, either because
  // a directory is absent or because a plain file stands in its place.
  const Case cases[] = {
      {"missing.txt", 2},  {"adir\\missing.txt", 2},
      {"nodir\\a.txt", 3}, {"file\\a.txt", 3},
      {"adir", 5},         {"D:a.txt", 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { DosTextReader reader(c.dos_name); }), c.error)
        << c.dos_name;
  }
  try {
    DosTextReader reader("ARRLDXB\\ARLD045.TXT");
    FAIL() << "opened a missing file";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.operation(), Operation::kOpening);
    // The error carries the DOS name as the caller gave it, not the resolved host path.
    EXPECT_EQ(error.name(), "ARRLDXB\\ARLD045.TXT");
  }
}

TEST(DosTextReader, AFileCutOrGrownWhileReadIsAReadError) {
  ScopedTempDir dir;
  std::string text;
  for (int i = 0; i < 8000; ++i)
    text += "Q1AB line " + std::to_string(i) + "\r\n";
  // Read through a buffer, and through a mapping cut inside its last page,
  // which then reads zeros and no fault.
  for (const bool mapped : {false, true}) {
    WriteFile("WORK.TXT", text);
    DosTextReader reader("WORK.TXT");
    // Declared outside the branch so that the mapping is still alive when the file is cut.
    std::optional<MappedLines> lines;
    if (mapped) {
      lines = reader.MapPlainLines(80);
      ASSERT_TRUE(lines.has_value());
    }
    EXPECT_EQ(ErrorOf([&] { reader.CheckUnchanged(); }), 0) << mapped;
    ShortString line(80);
    reader.ReadLine(line);
    // The text is 126890 bytes, so with 4 KiB pages the last one holds 4010 and the cut leaves
    // 4000 of them.
    ASSERT_EQ(truncate("WORK.TXT", static_cast<off_t>(text.size() - 10)), 0);
    EXPECT_EQ(ErrorOf([&] { reader.CheckUnchanged(); }), 100) << mapped;
    if (!mapped) {
      // The text is longer than the first 64 KiB read, so the reader must go back to the file and
      // meets its end too early.
      EXPECT_EQ(ErrorOf([&] {
                  while (!reader.AtEnd()) reader.ReadLine(line);
                }),
                100);
    }
  }
  // A file that grows is no longer the file that was read.
  WriteFile("GROWS.TXT", "A\r\n");
  DosTextReader reader("GROWS.TXT");
  WriteFile("GROWS.TXT", "A\r\nB\r\n");
  EXPECT_EQ(ErrorOf([&] { reader.CheckUnchanged(); }), 100);
}

TEST(DosTextFiles, RefuseWhatIsNotARegularFileWithoutBlocking) {
  ScopedTempDir dir;
  ASSERT_EQ(mkfifo("pipe", 0644), 0);
  MakeDirectory("adir");
  // Opening a FIFO that has no other end normally waits, so the guard is in place before the first
  // open.
  const korvada::testing::HangGuard guard;
  for (const std::string_view name : {"pipe", "PIPE", "adir", "/dev/null"}) {
    EXPECT_EQ(ErrorOf([&] { DosTextReader reader(name); }), 5) << name;
    EXPECT_EQ(ErrorOf([&] { DosTextWriter writer(name); }), 5) << name;
  }
  struct stat info;
  // The refused writers must also have left both nodes as they were, not replaced them with
  // regular files.
  ASSERT_EQ(lstat("pipe", &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

}  // namespace
}  // namespace korvada::dos
