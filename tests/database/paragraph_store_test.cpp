#include "database/paragraph_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/text_reader.h"
#include "dos/text_writer.h"
#include "test_support.h"
#include "work/text_layout.h"
#include "work/work_memory.h"

namespace korvada {
namespace {

using testing::ConsoleCapture;
using testing::LocalTime;
using testing::ParagraphsOf;
using testing::QuietSettings;
using testing::ReadFile;
using testing::ScopedTempDir;
using testing::SetModificationTime;
using testing::WriteFile;

constexpr char kFooter[] =
    "                                                      [F]\r\n--\r\n";

// Three paragraphs of 2, 1 and 2 lines, each closed by a blank line.
constexpr char kThreeParagraphs[] =
    "A1\r\nA2\r\n\r\nB1\r\n\r\nC1\r\nC2\r\n\r\n";

// Slow mode reading the whole file once, as the load's charges allow, or
// reading paragraph by paragraph; then with every paragraph announced
// before it is written, as the record pass does, so that they are read
// ahead on other threads.
enum class Mode { kFast, kSlowHeld, kSlow, kSlowAhead };
constexpr Mode kModes[] = {Mode::kFast, Mode::kSlowHeld, Mode::kSlow,
                           Mode::kSlowAhead};

const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::kFast:
      return "fast";
    case Mode::kSlowHeld:
      return "slow, file held";
    case Mode::kSlow:
      return "slow";
    case Mode::kSlowAhead:
      return "slow, read ahead";
  }
  return "?";
}

// What WriteParagraph writes for each of `seeks` in turn over `text`.
std::string Walk(const std::string& text, Mode mode,
                 const std::vector<std::uint32_t>& seeks) {
  WriteFile("KORVADA.TXT", text);
  const RunSettings settings = QuietSettings();
  WorkMemory memory(1 << 26);
  ParagraphStore store(settings, memory);
  EXPECT_TRUE(store.LoadText());
  if (mode == Mode::kSlowHeld) store.UseSlowMode(store.LoadCharge());
  if (mode == Mode::kSlow || mode == Mode::kSlowAhead) store.UseSlowMode(-1);
  if (mode == Mode::kSlowAhead) {
    for (const std::uint32_t n : seeks) store.Announce(n);
  }
  {
    dos::DosTextWriter output("OUT");
    for (const std::uint32_t n : seeks) {
      store.SeekParagraph(n);
      store.WriteParagraph(output, MakeFooter("F"));
    }
    output.Close();
  }
  store.Close();
  return ReadFile("OUT");
}

std::string SeeksText(const std::vector<std::uint32_t>& seeks) {
  std::string text;
  for (const std::uint32_t n : seeks) text += std::to_string(n) + " ";
  return text;
}

TEST(ParagraphStore, SeeksAndWritesTheSameInBothModes) {
  const std::string a = std::string("A1\r\nA2\r\n") + kFooter;
  const std::string b = std::string("B1\r\n") + kFooter;
  const std::string c = std::string("C1\r\nC2\r\n") + kFooter;
  const std::string none = kFooter;
  struct Case {
    std::string text;
    std::vector<std::uint32_t> seeks;
    std::string written;
  };
  const Case cases[] = {
      {kThreeParagraphs, {3, 2}, c + b},
      {kThreeParagraphs, {2, 3}, b + c},
      {kThreeParagraphs, {2, 2}, b + b},
      {kThreeParagraphs, {3, 1, 3}, c + a + c},
      {kThreeParagraphs, {0}, a},
      {kThreeParagraphs, {2, 0}, b + a},
      // Beyond the last paragraph: no lines, then back to a real one.
      {kThreeParagraphs, {4}, none},
      {kThreeParagraphs, {9, 2, 70000, 3}, none + b + none + c},
      // The second of two blank lines is a paragraph of its own.
      {"A1\r\n\r\n\r\nB1\r\n\r\n", {3, 2, 1}, b + none + "A1\r\n" + kFooter},
      {"\r\n\r\nB1\r\n\r\n", {3, 1}, b + none},
      // No closing blank line at the end of the file.
      {"A1\r\nA2", {1, 2}, a + none},
      {"A1\r\n\r\nB1", {2}, b},
      {"", {1, 2}, none + none},
  };
  for (const Case& c : cases) {
    for (const Mode mode : kModes) {
      ScopedTempDir dir;
      EXPECT_EQ(Walk(c.text, mode, c.seeks), c.written)
          << ModeName(mode) << ": " << SeeksText(c.seeks) << "in "
          << ::testing::PrintToString(c.text);
    }
  }
}

TEST(ParagraphStore, ReadsAheadManyParagraphsAndLeavesLargeOnesToTheWrite) {
  // Thousands of references in many batches, LF line ends and one
  // paragraph far larger than a read buffer.
  std::string text;
  std::vector<std::string> paragraphs;
  for (int n = 1; n <= 3000; ++n) {
    std::string lines = "P" + std::to_string(n) + "\r\n";
    if (n % 7 == 0) lines += "second line\r\n";
    if (n == 1500) {
      for (int i = 0; i < 3000; ++i) lines += "a long paragraph's line\r\n";
    }
    text += lines + "\r\n";
    paragraphs.push_back(lines);
  }
  text += "L1\nL2\n\n";
  paragraphs.push_back("L1\r\nL2\r\n");
  std::vector<std::uint32_t> seeks;
  std::string expected;
  for (std::uint32_t i = 0; i < 20000; ++i) {
    const std::uint32_t n = (i * 2654435761u) % 3001 + 1;
    seeks.push_back(i % 1000 == 0 ? 1500 : n);
    expected += paragraphs[seeks.back() - 1] + kFooter;
  }
  for (const Mode mode : kModes) {
    ScopedTempDir dir;
    const std::string written = Walk(text, mode, seeks);
    EXPECT_TRUE(written == expected) << ModeName(mode);
  }
}

TEST(ParagraphStore, ReachesParagraphsPast65535) {
  std::string text;
  for (int n = 1; n <= 70000; ++n) text += "P" + std::to_string(n) + "\r\n\r\n";
  for (const Mode mode : kModes) {
    ScopedTempDir dir;
    EXPECT_EQ(Walk(text, mode, {65537, 70000, 32768}),
              std::string("P65537\r\n") + kFooter + "P70000\r\n" + kFooter +
                  "P32768\r\n" + kFooter)
        << ModeName(mode);
  }
}

TEST(ParagraphStore, ChargesEveryParagraphAndLine) {
  // 8 for the head, and for a paragraph of k lines with its closing blank
  // line one more ParagraphRecord and k + 1 LineRecords.
  struct Case {
    std::string text;
    std::int64_t charged;
  };
  const Case cases[] = {
      {"", 8},
      {"A1\r\n\r\n", 8 + 8 + 3 * 88},
      {kThreeParagraphs, 8 + (8 + 4 * 88) + (8 + 3 * 88) + (8 + 4 * 88)},
      {"A1\r\n\r\n\r\nB1\r\n\r\n",
       8 + (8 + 3 * 88) + (8 + 2 * 88) + (8 + 3 * 88)},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    WriteFile("KORVADA.TXT", c.text);
    const RunSettings settings = QuietSettings();
    WorkMemory memory(1 << 20);
    ParagraphStore store(settings, memory);
    EXPECT_TRUE(store.LoadText()) << ::testing::PrintToString(c.text);
    EXPECT_EQ(memory.used(), c.charged) << ::testing::PrintToString(c.text);
    store.Close();
  }
}

TEST(ParagraphStore, LoadsPlainLinesAndOthersAlike) {
  // CR LF lines of up to 80 bytes are used in place from the mapped file;
  // LF-only lines, longer ones and a missing last line end are read and
  // copied. Both give the same charges, figures and paragraphs.
  const std::string long_line = std::string(79, 'y') + "z";
  const std::vector<std::string> texts = {
      kThreeParagraphs, "A1\r\n\r\n\r\nB1\r\n\r\n", long_line + "\r\nB\r\n",
      "A\r\n \t\r\n" + std::string(80, ' ') + "\r\nB\r\n\r\n", ""};
  auto lf_only = [](std::string text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) {
      text.erase(at, 1);
    }
    return text;
  };
  for (const std::string& plain : texts) {
    std::string figures[2], written[2];
    std::int64_t charged[2];
    for (int k = 0; k < 2; ++k) {
      ScopedTempDir dir;
      WriteFile("KORVADA.TXT", k == 0 ? plain : lf_only(plain));
      const RunSettings settings;
      WorkMemory memory(1 << 20);
      ParagraphStore store(settings, memory);
      {
        ConsoleCapture console;
        EXPECT_TRUE(store.LoadText());
        figures[k] = console.text();
      }
      charged[k] = memory.used();
      dos::DosTextWriter output("OUT");
      for (const std::uint32_t n : {1, 2, 3, 4}) {
        store.SeekParagraph(n);
        store.WriteParagraph(output, MakeFooter("F"));
      }
      output.Close();
      store.Close();
      written[k] = ReadFile("OUT");
    }
    const std::string input = ::testing::PrintToString(plain);
    EXPECT_EQ(figures[0], figures[1]) << input;
    EXPECT_EQ(charged[0], charged[1]) << input;
    EXPECT_EQ(written[0], written[1]) << input;
  }
}

TEST(ParagraphStore, LoadsOnlyWhenMoreThan4096BytesStayFree) {
  // The whole three-paragraph text costs 1000 bytes: 8, then 360, 272, 360.
  // Capacities count beyond 100 bytes already in use when the load starts.
  struct Case {
    std::string text;
    std::int64_t capacity;
    bool loaded;
    std::string figures;
  };
  const Case cases[] = {
      {"", 8 + 4097, true, "\n"},
      {"", 8 + 4096, false, ""},
      {kThreeParagraphs, 8 + 4096, false, ""},
      {kThreeParagraphs, 8 + 360 + 4097, false,
       "Memory left: 4457 Bytes   \rMemory left: 4097 Bytes   \r"},
      {kThreeParagraphs, 1000 + 4096, false,
       "Memory left: 5088 Bytes   \rMemory left: 4728 Bytes   \r"
       "Memory left: 4456 Bytes   \r"},
      {kThreeParagraphs, 1000 + 4097, true,
       "Memory left: 5089 Bytes   \rMemory left: 4729 Bytes   \r"
       "Memory left: 4457 Bytes   \r\n"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    const std::string input = ::testing::PrintToString(c.text) + " with " +
                              std::to_string(c.capacity);
    WriteFile("KORVADA.TXT", c.text);
    const RunSettings settings;
    WorkMemory memory(100 + c.capacity);
    memory.Allocate(100);
    ParagraphStore store(settings, memory);
    {
      ConsoleCapture console;
      EXPECT_EQ(store.LoadText(), c.loaded) << input;
      EXPECT_EQ(console.text(), "Reading text into memory...\n" + c.figures)
          << input;
    }
    if (c.loaded) {
      EXPECT_GT(memory.used(), 100) << input;
    } else {
      EXPECT_EQ(memory.used(), 100) << input;
      store.UseSlowMode(store.LoadCharge());
    }
    // Either way the store still serves the text.
    dos::DosTextWriter output("OUT");
    store.SeekParagraph(3);
    store.WriteParagraph(output, MakeFooter("F"));
    output.Close();
    store.Close();
    EXPECT_EQ(ReadFile("OUT"),
              (c.text.empty() ? std::string() : std::string("C1\r\nC2\r\n")) +
                  kFooter)
        << input;
  }
}

// The figures shown, the charges and what the store writes for paragraphs
// 1 to 5 of the KORVADA.TXT there, loaded with `layout`.
struct Loaded {
  std::string figures;
  std::int64_t charged;
  std::string written;
  bool operator==(const Loaded&) const = default;
};
Loaded LoadAndWrite(const TextLayout* layout) {
  Loaded loaded;
  const RunSettings settings;
  WorkMemory memory(1 << 20);
  ParagraphStore store(settings, memory);
  {
    ConsoleCapture console;
    EXPECT_TRUE(store.LoadText(layout));
    loaded.figures = console.text();
  }
  loaded.charged = memory.used();
  {
    dos::DosTextWriter output("OUT");
    for (const std::uint32_t n : {1, 2, 3, 4, 5}) {
      store.SeekParagraph(n);
      store.WriteParagraph(output, MakeFooter("F"));
    }
    output.Close();
  }
  store.Close();
  loaded.written = ReadFile("OUT");
  return loaded;
}

TEST(ParagraphStore, ALayoutStandsOnlyForTheFileItWasMadeFor) {
  // The same size, other paragraphs: only the time of change tells them
  // apart, and then the file itself counts.
  const std::string made_for = "A1\r\nA2\r\n\r\nB1\r\n  \r\nC1\r\n\r\n";
  const std::string changed = "A1\r\n\r\nA3\r\nB1\r\nX \r\nC1\r\n\r\n";
  ASSERT_EQ(made_for.size(), changed.size());
  ScopedTempDir dir;
  WriteFile("KORVADA.TXT", made_for);
  SetModificationTime("KORVADA.TXT", LocalTime(2020, 1, 1));
  TextLayout layout;
  layout.paragraphs = ParagraphsOf(made_for);
  layout.written = dos::DosTextReader("KORVADA.TXT").Version();
  const Loaded looked_for = LoadAndWrite(nullptr);
  EXPECT_EQ(LoadAndWrite(&layout), looked_for);

  WriteFile("KORVADA.TXT", changed);
  SetModificationTime("KORVADA.TXT", LocalTime(2020, 1, 2));
  const Loaded changed_looked_for = LoadAndWrite(nullptr);
  EXPECT_NE(changed_looked_for.written, looked_for.written);
  EXPECT_EQ(LoadAndWrite(&layout), changed_looked_for);
  // A layout of a file still being written stands for none.
  layout.written.reset();
  EXPECT_EQ(LoadAndWrite(&layout), changed_looked_for);
}

}  // namespace
}  // namespace korvada
