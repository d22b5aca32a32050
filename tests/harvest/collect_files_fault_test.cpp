/*
 * Checks what CollectFiles passes on while it writes: the keyword bytes to a follower and the
 * paragraph positions to a layout. Both are compared with the finished KEYWORDS.TXT and
 * KORVADA.TXT, read back from disk, so a difference between what was reported and what was written
 * shows. The fault seam refuses new threads in one round, which must give the same result as
 * reading ahead.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/text_reader.h"
#include "harvest/collect_files.h"
#include "host/fault_seam.h"
#include "test_support.h"
#include "work/file_follower.h"
#include "work/file_table.h"
#include "work/run_settings.h"
#include "work/text_layout.h"
#include "work/work_memory.h"

namespace korvada {
namespace {

using host::HostCall;
using host::KindBit;
using testing::ParagraphsOf;
using testing::QuietSettings;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

// Keeps what it is handed.
class RecordingFollower : public FileFollower {
 public:
  // Appending keeps the order of the pieces, so the whole can be compared with the file.
  void Written(std::string_view bytes) override { written += bytes; }
  void Closed(const std::optional<host::FileVersion>& version) override {
    closed = version;
    // A second close would overwrite the version unseen; the count shows it.
    ++closes;
  }
  std::string written;
  std::optional<host::FileVersion> closed;
  int closes = 0;
};

TEST(CollectFilesFault, FollowsEveryParagraphItWrites) {
  // Read ahead on other threads, and on this one when none can start; a
  // file over a megabyte is read on this one in any case.
  for (const bool threads : {true, false}) {
    ScopedTempDir dir;
    WriteFile("B/A.TXT", "Title Q9ZZ\r\nQ1AB\r\n\r\n \t\r\nQSL\r\nlast");
    // Leading blank lines, a lone CR, bare LF and two blank lines at the end, where a paragraph's
    // bounds are easily miscounted.
    WriteFile("B/B.TXT", "\n\nT\rQ2CD\r\n\r\n\r\n");
    WriteFile("B/C.TXT", "");
    std::string large;
    while (large.size() < (1 << 20) + 100) large += "Q1AB line\r\n\r\n";
    WriteFile("B/D.TXT", large);
    RunSettings settings = QuietSettings();
    settings.MaxAge = 65535;
    settings.SearchDirs = {"B\\"};
    FileTable table;
    WorkMemory memory(kBuiltInWorkMemory);
    TextLayout layout;
    RecordingFollower keywords;
    if (!threads) {
      host::FailAlways(EAGAIN, KindBit(HostCall::kStartThread));
    }
    CollectFiles(settings, table, memory, &layout, &keywords);
    host::DisarmFault();
    EXPECT_EQ(keywords.written, ReadFile("KEYWORDS.TXT")) << threads;
    // The versions agree only if the file was not changed after the follower was told of the
    // close.
    EXPECT_EQ(keywords.closed, dos::DosTextReader("KEYWORDS.TXT").Version());
    EXPECT_EQ(keywords.closes, 1);
    ASSERT_EQ(table.count(), 4);
    const std::vector<TextLayout::Paragraph> found =
        ParagraphsOf(ReadFile("KORVADA.TXT"));
    ASSERT_EQ(layout.paragraphs.size(), found.size()) << threads;
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(layout.paragraphs[i].begin, found[i].begin) << i;
      EXPECT_EQ(layout.paragraphs[i].end, found[i].end) << i;
      EXPECT_EQ(layout.paragraphs[i].lines, found[i].lines) << i;
    }
    EXPECT_EQ(layout.written, dos::DosTextReader("KORVADA.TXT").Version())
        << threads;
  }
}

TEST(CollectFilesFault, HandsKeywordsToNoFollowerWhileItShowsItsProgress) {
  ScopedTempDir dir;
  WriteFile("B/A.TXT", "Title\r\nQ1AB\r\n");
  // Default settings, not the quiet ones, are what turns the progress display on here.
  RunSettings settings;
  settings.MaxAge = 65535;
  settings.SearchDirs = {"B\\"};
  FileTable table;
  WorkMemory memory(kBuiltInWorkMemory);
  RecordingFollower keywords;
  testing::ConsoleCapture console;
  CollectFiles(settings, table, memory, nullptr, &keywords);
  // Keywords were there to hand on, so the follower's empty string does not come from the input.
  EXPECT_NE(ReadFile("KEYWORDS.TXT"), "");
  EXPECT_EQ(keywords.written, "");
  EXPECT_EQ(keywords.closes, 0);
}

}  // namespace
}  // namespace korvada
