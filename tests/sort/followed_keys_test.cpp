/*
 * Checks the keys collected from the bytes of a file as they are written, which spare the sort
 * from reading that file again. Bytes go in through Written in pieces of any size, Closed ties
 * them to a file version, and Take hands the keys out once, for that same version only. The later
 * tests pass such keys to SortKeywords and tell from KEYWORDS.SRT whether it used them or read
 * KEYWORDS.TXT itself.
 */
#include "sort/followed_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dos/text_writer.h"
#include "sort/sort_keywords.h"
#include "test_support.h"
#include "work/run_settings.h"
#include "work/work_memory.h"

namespace korvada {
namespace {

using testing::ConsoleCapture;
using testing::DosLines;
using testing::QuietSettings;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

const host::FileVersion kVersion{{1, 2}, 3, 4, 5};

// `bytes` handed over in pieces of `piece` bytes, then closed as kVersion.
void Follow(FollowedKeys& followed, std::string_view bytes, size_t piece) {
  // `piece` must not be 0, or the loop would never advance. The last piece may be shorter, as
  // substr stops at the end of the text.
  for (size_t at = 0; at < bytes.size(); at += piece) {
    followed.Written(bytes.substr(at, piece));
  }
  followed.Closed(kVersion);
}

TEST(FollowedKeys, GivesTheKeysOfPlainLinesHoweverTheyWereWritten) {
  // Includes an empty line and one of 255 bytes, the longest that is accepted: the next test shows
  // 256 refused.
  const std::vector<std::string> lines = {
      "Q1AB {+\" 1 1",     "",  std::string(255, 'K'), "Q1AB\tQ2CD 8#* 1 1",
      "\xC4\x80 high 1 2", "Q", "DXCC {+\" 12 345"};
  const std::string text = DosLines(lines);
  std::int64_t charges = 0;
  std::vector<KeySlice> expected;
  size_t offset = 0;
  for (const std::string& line : lines) {
    expected.push_back(KeySliceOf(line, static_cast<std::uint32_t>(offset)));
    charges += KeyNodeBytes(static_cast<std::int64_t>(line.size()));
    // The 2 is for CR LF. The first line has 12 bytes, so the empty line begins at 14 and the line
    // of Ks at 16.
    offset += line.size() + 2;
  }
  // Pieces of one byte part every CR from its LF. The line of Ks takes 257 bytes with its CR LF,
  // so 256 and 257 fall just short of it and match it.
  for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7},
                             size_t{256}, size_t{257}, text.size()}) {
    FollowedKeys followed(1 << 20);
    Follow(followed, text, piece);
    EXPECT_EQ(followed.charges(), charges) << piece;
    const std::optional<std::vector<KeySlice>> keys = followed.Take(kVersion);
    // An ASSERT, because the lines below dereference the result.
    ASSERT_TRUE(keys) << piece;
    ASSERT_EQ(keys->size(), expected.size()) << piece;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ((*keys)[i].prefix, expected[i].prefix) << piece << " " << i;
      EXPECT_EQ((*keys)[i].next, expected[i].next) << piece << " " << i;
      EXPECT_EQ((*keys)[i].offset, expected[i].offset) << piece << " " << i;
      EXPECT_EQ((*keys)[i].length, expected[i].length) << piece << " " << i;
    }
  }
}

// A single line of these kinds makes the whole text unusable, even where the other lines are
// plain, and however the pieces cut it.
TEST(FollowedKeys, GivesNothingWhereTheSortMustReadTheFileItself) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a line ended by LF alone", "Q1AB 1\r\nQ2CD 2\nQ3EF 3\r\n"},
      {"a line ended by CR alone", "Q1AB 1\rQ2CD 2\r\n"},
      {"CR CR LF", "Q1AB 1\r\r\n"},
      {"a Ctrl-Z", "Q1AB 1\r\nQ2\x1A 2\r\n"},
      {"a line of 256 bytes", std::string(256, 'K') + "\r\n"},
      {"a last line without CR LF", "Q1AB 1\r\nQ2CD 2"},
      {"a last CR without its LF", "Q1AB 1\r\nQ2CD 2\r"},
  };
  for (const auto& c : cases) {
    for (const size_t piece : {size_t{1}, size_t{5}, c.text.size()}) {
      FollowedKeys followed(1 << 20);
      Follow(followed, c.text, piece);
      EXPECT_FALSE(followed.Take(kVersion)) << c.what << ", " << piece;
    }
  }
}

TEST(FollowedKeys, StandOnlyForTheFileClosedOnceAndAsFarAsTheyFit) {
  FollowedKeys open(1 << 20);
  open.Written("Q1AB 1\r\n");
  EXPECT_FALSE(open.Take(kVersion)) << "not closed";

  FollowedKeys followed(1 << 20);
  Follow(followed, "Q1AB 1\r\n", 8);
  host::FileVersion changed = kVersion;
  changed.changed_nanoseconds += 1;
  // A refused Take must not use up the keys: the next call, with the right version, still gets
  // them.
  EXPECT_FALSE(followed.Take(changed));
  EXPECT_TRUE(followed.Take(kVersion));
  EXPECT_FALSE(followed.Take(kVersion)) << "taken twice";

  // 64 bytes of work memory charge two keys: a third would stop the sort.
  for (const int lines : {2, 3}) {
    FollowedKeys few(64);
    for (int i = 0; i < lines; ++i) few.Written("Q1AB 1\r\n");
    few.Closed(kVersion);
    // Two keys of 32 bytes fill the 64 exactly and are still given; the third would bring the
    // charge to 96.
    EXPECT_EQ(few.Take(kVersion).has_value(), lines == 2) << lines;
  }

  FollowedKeys unknown(1 << 20);
  unknown.Written("Q1AB 1\r\n");
  // Without a version there is nothing to compare the file with, so no version passed to Take can
  // match.
  unknown.Closed(std::nullopt);
  EXPECT_FALSE(unknown.Take(kVersion));
}

// KEYWORDS.TXT written with `lines` as the collection writes it, followed
// by `followed`, which is handed only the first `handed` bytes.
void WriteFollowed(const std::vector<std::string>& lines,
                   FollowedKeys& followed, size_t handed = std::string::npos) {
  // The writer's bytes are gathered here first and handed over after the close, so that they can
  // be cut at `handed` while the file itself stays complete.
  std::string seen;
  dos::DosTextWriter keywords(
      "KEYWORDS.TXT", dos::DosTextWriter::Mode::kTruncate,
      {.write_behind = false,
       .follow = [&](std::string_view bytes) { seen += bytes; }});
  for (const std::string& line : lines) keywords.WriteLine(line);
  keywords.Close();
  followed.Written(std::string_view(seen).substr(0, handed));
  // Asked for after Close, so that the version is that of the finished file.
  followed.Closed(keywords.ClosedVersion());
}

TEST(SortKeywords, TakesTheFollowedKeysOnlyWhileTheyStandForTheFile) {
  const std::vector<std::string> lines = {"Q2CD 8#* 1 2", "Q1AB 8#* 1 1",
                                          "Q2CD 8#* 1 2", "Q0ZZ 8#* 2 1"};
  // Four lines go in and three come out: the repeated Q2CD line is written once.
  const std::string sorted =
      DosLines({"Q0ZZ 8#* 2 1", "Q1AB 8#* 1 1", "Q2CD 8#* 1 2"});
  {
    ScopedTempDir dir;
    FollowedKeys followed(1 << 20);
    WriteFollowed(lines, followed);
    WorkMemory memory(1 << 20);
    SortKeywords(QuietSettings(), memory, &followed);
    EXPECT_EQ(ReadFile("KEYWORDS.SRT"), sorted);
    // The sort must give back all the work memory it charged, also for keys it did not read
    // itself.
    EXPECT_EQ(memory.used(), 0);
  }
  {
    // Handed the first line only: what the sort wrote came from them.
    ScopedTempDir dir;
    FollowedKeys followed(1 << 20);
    // The first line is 12 bytes and its CR LF 2, so 14 bytes hand over exactly one key while the
    // file holds four lines.
    WriteFollowed(lines, followed, 14);
    WorkMemory memory(1 << 20);
    SortKeywords(QuietSettings(), memory, &followed);
    EXPECT_EQ(ReadFile("KEYWORDS.SRT"), DosLines({"Q2CD 8#* 1 2"}));
  }
  {
    // The file changed after it was closed: it is read.
    ScopedTempDir dir;
    FollowedKeys followed(1 << 20);
    WriteFollowed(lines, followed, 14);
    WriteFile("KEYWORDS.TXT", DosLines({"Q9XY 8#* 3 3"}));
    WorkMemory memory(1 << 20);
    SortKeywords(QuietSettings(), memory, &followed);
    EXPECT_EQ(ReadFile("KEYWORDS.SRT"), DosLines({"Q9XY 8#* 3 3"}));
  }
  {
    // Shown key by key: each figure appears as before.
    ScopedTempDir dir;
    FollowedKeys followed(1 << 20);
    // No bytes are handed over, so the key in the output can only have come from reading the file.
    WriteFollowed({"Q1AB 8#* 1 1"}, followed, 0);
    WorkMemory memory(10000);
    ConsoleCapture console;
    SortKeywords(RunSettings(), memory, &followed);
    // The one key is charged 32 bytes: 10000 - 32 = 9968.
    EXPECT_EQ(console.text(),
              "Tree-Sorting keywords ...\n"
              "Memory left: 9968 Bytes   \r"
              "Writing sorted keywords...\n");
    EXPECT_EQ(ReadFile("KEYWORDS.SRT"), DosLines({"Q1AB 8#* 1 1"}));
  }
}

}  // namespace
}  // namespace korvada
