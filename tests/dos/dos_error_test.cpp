/*
 * Checks the path of an error from the host to the user: errno values become DOS error numbers,
 * numbers become texts, and a RunTimeError becomes a five-line report. RaiseRunTimeError is
 * checked for carrying its code, operation and name to the handler unchanged.
 */
#include "dos/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "dos/errno_map.h"
#include "test_support.h"

namespace korvada::dos {
namespace {

using korvada::testing::MakeDirectory;
using korvada::testing::ScopedTempDir;

TEST(DosErrorFromErrno, MapsHostErrors) {
  ScopedTempDir dir;
  MakeDirectory("here");
  struct Case {
    int error_number;
    const char* host_path;
    int dos_error;
  };
  // ENOENT is the one value here whose result depends on the path. With an existing parent, or
  // none named as in "missing", the file is what is absent and the result is 2; with
  // "gone/missing" the directory is absent too and the result is 3. ENOTDIR gives 3 as well.
  const Case cases[] = {
      {ENOENT, "here/missing", 2},
      {ENOENT, "missing", 2},
      {ENOENT, "gone/missing", 3},
      {ENOENT, "gone/x/y", 3},
      {ENOTDIR, "here/x", 3},
      {ENAMETOOLONG, "x", 3},
      {ELOOP, "x", 3},
      {EACCES, "x", 5},
      {EPERM, "x", 5},
      {EROFS, "x", 5},
      {EISDIR, "x", 5},
      {ETXTBSY, "x", 5},
      {EEXIST, "x", 5},
      {EMFILE, "x", 4},
      {ENFILE, "x", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Code(DosErrorFromErrno(c.error_number, c.host_path)), c.dos_error)
        << std::strerror(c.error_number) << " on " << c.host_path;
  }
}

TEST(ErrorText, InterpretsKnownNumbers) {
  struct Case {
    int code;
    std::string_view text;
  };
  // The numbers without a text include some just past a known one, such as 107, 163 and 211, as
  // well as 0 and a negative value. Number 18, which ends a directory search, has no text either.
  const Case cases[] = {
      {1, "Invalid function number"},
      {2, "File not found"},
      {3, "Path not found"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {6, "Invalid file handle"},
      {12, "Invalid file access code"},
      {15, "Invalid drive number"},
      {17, "Cannot rename across drives"},
      {100, "Disk read error"},
      {101, "Disk write error"},
      {106, "Invalid numeric format"},
      {150, "Disk is write-protected"},
      {155, "Bad drive request structure length"},
      {162, "Hardware failure"},
      {200, "Division by zero"},
      {203, "Heap overflow error"},
      {210, "Object not initialized"},
      {0, "Unknown error"},
      {7, "Unknown error"},
      {18, "Unknown error"},
      {107, "Unknown error"},
      {163, "Unknown error"},
      {211, "Unknown error"},
      {-2, "Unknown error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorText(static_cast<DosError>(c.code)), c.text) << c.code;
  }
}

// The report split at its line ends; the last line must be ended too.
std::vector<std::string> ReportLines(const std::string& report) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each round takes the text up to the next line end and moves past it. For "a\nb" the loop stops
  // with start at 2 while the size is 3, so the check below fails; with a final line end both
  // would be 4.
  for (size_t end; (end = report.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(report.substr(start, end - start));
  }
  EXPECT_EQ(start, report.size()) << "unended last line in " << report;
  return lines;
}

TEST(FormatRunTimeReport, PrintsFiveLines) {
  const std::vector<std::string> lines = ReportLines(FormatRunTimeReport(
      RunTimeError(DosError::kFileNotFound, Operation::kOpening,
                   "ARRLDXB\\ARLD045.TXT")));
  // Must stop the test on a wrong count, as the lines are indexed without a bounds check below.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "The program ended in an error.");
  EXPECT_EQ(lines[2], "Reported by the KORVADA run-time error handler.");
  EXPECT_EQ(lines[3], "Error 2: File not found");
  // The two groups of four hex digits are checked for their form alone, not their value.
  // regex_match has to cover the whole line, so stray text before or after would fail.
  EXPECT_TRUE(std::regex_match(
      lines[4], std::regex(R"(While opening ARRLDXB\\ARLD045\.TXT )"
                           R"(\(at [0-9A-F]{4}:[0-9A-F]{4}\))")))
      << lines[4];
}

TEST(FormatRunTimeReport, NamesTheNumberAndTheOperation) {
  struct Case {
    int code;
    Operation operation;
    std::string_view error_line;
    std::string_view operation_word;
  };
  // The last case shows that a number without a text still appears in the error line, beside
  // "Unknown error".
  const Case cases[] = {
      {3, Operation::kCreating, "Error 3: Path not found", "creating"},
      {100, Operation::kReading, "Error 100: Disk read error", "reading"},
      {101, Operation::kWriting, "Error 101: Disk write error", "writing"},
      {5, Operation::kDeleting, "Error 5: File access denied", "deleting"},
      {15, Operation::kSearching, "Error 15: Invalid drive number",
       "searching"},
      {203, Operation::kAllocating, "Error 203: Heap overflow error",
       "allocating"},
      {99, Operation::kOpening, "Error 99: Unknown error", "opening"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines =
        ReportLines(FormatRunTimeReport(RunTimeError(
            static_cast<DosError>(c.code), c.operation, "KORVADA.FUL")));
    ASSERT_EQ(lines.size(), 5u) << c.code;
    EXPECT_EQ(lines[3], c.error_line);
    // The operation word is joined in from the case, and the dot in the file name is escaped so
    // that it matches just a dot.
    EXPECT_TRUE(std::regex_match(
        lines[4],
        std::regex("While " + std::string(c.operation_word) +
                   R"( KORVADA\.FUL \(at [0-9A-F]{4}:[0-9A-F]{4}\))")))
        << lines[4];
  }
}

TEST(RaiseRunTimeError, ThrowsTheCodeOperationAndName) {
  try {
    RaiseRunTimeError(DosError::kDiskWriteError, Operation::kWriting,
                      "KEYWORDS.TXT");
    // Reached only if the call returns; without it a call that did not throw would pass unnoticed.
    FAIL() << "did not raise";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), 101);
    EXPECT_EQ(error.operation(), Operation::kWriting);
    EXPECT_EQ(error.name(), "KEYWORDS.TXT");
  }
}

}  // namespace
}  // namespace korvada::dos
