/*
 * Checks DosTextWriter on real files in a temporary directory: line ends, the moments its buffer
 * reaches the disk, the lifetime of borrowed text, DOS error codes and replacement. What the host
 * shows of a file while its writer is open tells what has been flushed. In kReplace mode text goes
 * to a dot file beside the target, Close moves it into place, and a writer destroyed without Close
 * leaves no trace. Listing includes dot files, so a leftover one fails a test.
 */
#include "dos/text_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dir_search.h"
#include "error_code.h"
#include "test_support.h"

namespace korvada::dos {
namespace {

using korvada::testing::ErrorOf;
using korvada::testing::MakeDirectory;
using korvada::testing::ReadFile;
using korvada::testing::ScopedTempDir;
using korvada::testing::WriteFile;

// Every entry of a host directory, dot files included, in byte order.
std::vector<std::string> Listing(const std::string& path = ".") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

using Lines = std::vector<std::string>;

TEST(DosTextWriter, EndsLinesWithCrLfAndTruncates) {
  ScopedTempDir dir;
  // 27 bytes against the 18 written below: without truncation the last 9 would remain.
  WriteFile("out.txt", "a much longer old content\r\n");
  {
    DosTextWriter writer("OUT.TXT");
    writer.WriteLine("first");
    writer.Write("par");
    writer.Write("tial");
    writer.WriteLine();
    writer.WriteLine("");
    writer.Close();
  }
  EXPECT_EQ(ReadFile("out.txt"), "first\r\npartial\r\n\r\n");
  EXPECT_EQ(Listing(), (Lines{"out.txt"}));
}

TEST(DosTextWriter, WriteAtOnceFlushesWhereTheWritesOneByOneWould) {
  // Lines and footer-like pieces of many lengths, across many buffers:
  // after each step both files hold as many bytes, so the buffers were
  // written at the same points.
  ScopedTempDir dir;
  DosTextWriter by_pieces("PIECES.TXT");
  DosTextWriter at_once("ATONCE.TXT");
  // stat sees only bytes already handed to the host, so the size moves just when a buffer is
  // written.
  const auto size = [](const char* name) {
    struct stat info;
    return stat(name, &info) == 0 ? info.st_size : -1;
  };
  int taken = 0;
  for (int i = 0; i < 20000; ++i) {
    // First lines of 16 bytes, which fill a buffer exactly.
    const std::string line(static_cast<size_t>(i < 10000 ? 14 : i * 7 % 83),
                           'x');
    // From step 10000 on the lengths vary: at 10001 the line has 70007 % 83 = 38 characters and
    // the name 10001 % 21 = 5, so with brackets and CR LF the step writes 47 bytes.
    const std::string name(static_cast<size_t>(i % 21), 'N');
    if (i < 10000 || i % 2 == 0) {
      by_pieces.WriteLine(line);
      // False means nothing was taken, so the same text must then go in by the ordinary calls;
      // leaving them out, or repeating text already taken, would make the two files differ.
      if (at_once.WriteAtOnce(line + "\r\n")) {
        ++taken;
      } else {
        at_once.WriteLine(line);
      }
    } else {
      for (const std::string& piece : {line, std::string("["), name}) {
        by_pieces.Write(piece);
      }
      by_pieces.WriteLine("]");
      if (at_once.WriteAtOnce(line + "[" + name + "]\r\n")) {
        ++taken;
      } else {
        for (const std::string& piece : {line, std::string("["), name}) {
          at_once.Write(piece);
        }
        at_once.WriteLine("]");
      }
    }
    ASSERT_EQ(size("ATONCE.TXT"), size("PIECES.TXT")) << "after step " << i;
  }
  by_pieces.Close();
  at_once.Close();
  // Had WriteAtOnce refused every time, the fallback would still make equal files; at most 499 of
  // the 20000 steps may be refused.
  EXPECT_GT(taken, 19500);
  EXPECT_GT(size("PIECES.TXT"), 8 * 64 * 1024);
  EXPECT_EQ(ReadFile("ATONCE.TXT"), ReadFile("PIECES.TXT"));
}

TEST(DosTextWriter, KeptLinesLiveAsLongAsTheWriterNeedsThem) {
  // Written behind, kept lines are copied on the writer's threads: the
  // writer holds their keeper, the caller's own hold gone at once (the
  // sanitizer build sees any read of freed bytes). Without a keeper they
  // are copied at once, whatever the caller does with them after.
  for (const bool behind : {false, true}) {
    ScopedTempDir dir;
    std::string expected;
    {
      DosTextWriter writer("OUT.TXT", DosTextWriter::Mode::kTruncate,
                           {.write_behind = behind, .follow = {}});
      std::string reused;
      for (int i = 0; expected.size() < 600 * 1024; ++i) {
        auto kept = std::make_shared<const std::string>(
            "kept " + std::to_string(i) + "\r\n");
        const std::string_view lines = *kept;
        expected += lines;
        writer.WriteKeptLines(lines, kept);
        // From here nothing but the writer's own hold can keep alive the bytes it was given a view
        // of.
        kept.reset();
        reused = "copied " + std::to_string(i) + "\r\n";
        writer.WriteKeptLines(reused, nullptr);
        expected += reused;
        // The length stays the same, so the string's own buffer is overwritten: a writer that kept
        // a view instead of a copy would put x's into the file.
        reused.assign(reused.size(), 'x');
      }
      writer.Close();
    }
    EXPECT_TRUE(ReadFile("OUT.TXT") == expected) << behind;
  }
}

TEST(DosTextWriter, CreateFailuresAreRunTimeErrors) {
  ScopedTempDir dir;
  MakeDirectory("adir");
  WriteFile("file", "x");
  for (const DosTextWriter::Mode mode :
       {DosTextWriter::Mode::kTruncate, DosTextWriter::Mode::kReplace}) {
    struct Case {
      std::string_view dos_name;
      int error;
    };
    // 15 is an invalid drive, 3 a path not found and 5 access denied. A trailing separator asks
    // for a directory: 5 where it exists, as with adir, and 3 where it does not or is a plain
    // file, as with nodir and file.
    const Case cases[] = {
        {"D:out.txt", 15},    {"nodir\\out.txt", 3},
        {"file\\out.txt", 3}, {"adir\\", 5},
        {"adir", 5},          {"ADIR", 5},
        {"ADIR/", 5},         {".\\", 5},
        {"c:\\", 5},          {"file\\", 3},
        {"nodir\\", 3},       {"new/", 3},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(ErrorOf([&] { DosTextWriter writer(c.dos_name, mode); }),
                c.error)
          << c.dos_name
          << (mode == DosTextWriter::Mode::kReplace ? " replace" : "");
      EXPECT_EQ(Listing(), (Lines{"adir", "file"})) << c.dos_name;
      EXPECT_EQ(Listing("adir"), Lines{}) << c.dos_name;
    }
  }
}

TEST(DosTextWriter, ReplaceKeepsTheOldFileUntilClose) {
  ScopedTempDir dir;
  WriteFile("db/out.ful", "old\r\n");
  DosTextWriter writer("DB\\OUT.FUL", DosTextWriter::Mode::kReplace);
  // More than the writer buffers, so text reaches the new file early.
  const std::string big(200000, 'n');
  writer.WriteLine(big);
  EXPECT_EQ(ReadFile("db/out.ful"), "old\r\n");
  // The dot sorts before letters, so the work file comes first and out.ful second.
  const Lines during = Listing("db");
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[1], "out.ful");
  EXPECT_EQ(during[0][0], '.') << during[0];
  DirectorySearch search;
  // A DOS search must not see the work file: after out.ful it ends with 18, no more files.
  ASSERT_EQ(Code(search.FindFirst("db\\*.*", kOrdinaryFilesOnly)), 0);
  EXPECT_EQ(search.entry().name, "out.ful");
  EXPECT_EQ(Code(search.FindNext()), 18);

  writer.Close();
  EXPECT_EQ(ReadFile("db/out.ful"), big + "\r\n");
  EXPECT_EQ(Listing("db"), (Lines{"out.ful"}));
}

TEST(DosTextWriter, ReplaceAbandonedLeavesTheOldFileAlone) {
  ScopedTempDir dir;
  WriteFile("out.ful", "old\r\n");
  {
    DosTextWriter writer("out.ful", DosTextWriter::Mode::kReplace);
    // Long enough to overflow the buffer, so the abandoned work file already holds text when the
    // writer is destroyed.
    writer.WriteLine(std::string(200000, 'n'));
    writer.WriteLine("unfinished");
  }
  EXPECT_EQ(ReadFile("out.ful"), "old\r\n");
  EXPECT_EQ(Listing(), (Lines{"out.ful"}));
  {
    DosTextWriter writer("new.ful", DosTextWriter::Mode::kReplace);
    writer.WriteLine("unfinished");
  }
  EXPECT_EQ(Listing(), (Lines{"out.ful"}));
}

TEST(DosTextWriter, ReplaceCreatesOrReplacesUnderTheHostName) {
  ScopedTempDir dir;
  WriteFile("Out.Ful", "old\r\n");
  ASSERT_EQ(chmod("Out.Ful", 0640), 0);
  {
    DosTextWriter writer("OUT.FUL", DosTextWriter::Mode::kReplace);
    writer.WriteLine("new");
    writer.Close();
    DosTextWriter fresh("Fresh.Ful", DosTextWriter::Mode::kReplace);
    fresh.WriteLine("fresh");
    fresh.Close();
  }
  EXPECT_EQ(Listing(), (Lines{"Fresh.Ful", "Out.Ful"}));
  EXPECT_EQ(ReadFile("Out.Ful"), "new\r\n");
  EXPECT_EQ(ReadFile("Fresh.Ful"), "fresh\r\n");
  struct stat info;
  ASSERT_EQ(stat("Out.Ful", &info), 0);
  // The rename brings in a new file with a mode of its own, so 0640 shows that the old mode was
  // carried over; the mask drops the file type bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace korvada::dos
