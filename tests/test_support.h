#pragma once

#include <ctime>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "work/run_settings.h"
#include "work/text_layout.h"

namespace korvada::testing {

// A fresh directory under the system temp dir that is also the current
// directory while the object lives; removed with its contents afterwards.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_cwd_;
};

// Sends the console into a string for the lifetime of the object.
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  const std::string& text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

// The paragraphs of `text` (lines ended by CR LF), found line by line as
// the load finds them, for the layout of a file that holds it.
std::vector<TextLayout::Paragraph> ParagraphsOf(std::string_view text);

// The lines, each ended by CR LF, as a DOS text file holds them.
std::string DosLines(const std::vector<std::string>& lines);
// Settings of a quiet run, -q: nothing is shown as it goes.
RunSettings QuietSettings();
// The names in host directory `path`, dot files included.
std::set<std::string> DirectoryEntries(const std::string& path = ".");

// The arguments as [a][b]..., for failure messages.
std::string Join(const std::vector<std::string>& args);

// Writes `bytes` to host path `path`, creating parent directories.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
bool PathExists(const std::string& path);
void MakeDirectory(const std::string& path);
// The host time of a local date and time.
std::time_t LocalTime(int year, int month, int day, int hour = 12,
                      int minute = 0, int second = 0);
// Sets the modification time of `path` with utimensat.
void SetModificationTime(const std::string& path, std::time_t when);
// Today's local date shifted by `days_ago` days, at noon.
std::time_t DaysAgo(int days_ago);

// For tests of code that must never block: while it lives, a test that
// blocks for a minute is killed by SIGALRM and fails instead of hanging.
class HangGuard {
 public:
  HangGuard();
  ~HangGuard();
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

// How many descriptors the process has open.
size_t DescriptorsOpen();
// The lines of the process's memory map that name files under host
// directory `path`; empty when none is mapped.
std::string MappingsOf(const std::string& path);
// While it lives, and if `one`, the calling thread runs on one CPU only:
// code that spreads its work over the CPUs it may use then uses one.
class OnOneCpu {
 public:
  explicit OnOneCpu(bool one);
  ~OnOneCpu();
  OnOneCpu(const OnOneCpu&) = delete;
  OnOneCpu& operator=(const OnOneCpu&) = delete;

 private:
  bool pinned_ = false;
  std::vector<int> cpus_;  // the CPUs it could use before
};

// The command that starts the built korvada binary: on a cross build, the
// emulator and its options, then the binary.
std::vector<std::string> BinaryCommand();
// The same, each word quoted for a shell command line; with `binary`, for
// a copy of the binary there.
std::string BinaryShellWords();
std::string BinaryShellWords(const std::string& binary);
// True on a cross build, where the binary runs under an emulator.
bool BinaryIsEmulated();

// Runs the built korvada binary with `arguments` (a shell word list) in the
// current directory; returns its exit status and stores stdout in `output`.
// `shell_setup` runs first in the same shell (a ulimit, say).
int RunBinary(const std::string& arguments, std::string* output,
              const std::string& shell_setup = "");
// The same with standard error in `error` (through a file of its own
// outside the current directory, removed after), and standard output in
// `output` if given.
int RunBinaryWithErrors(const std::string& arguments, std::string* error,
                        std::string* output = nullptr);

}  // namespace korvada::testing
