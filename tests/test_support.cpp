/*
 * Gives the tests their surroundings: temporary directories, captured console output, file and
 * date helpers, and ways to run the built binary through a shell. Several classes change state
 * outside themselves in the constructor and undo it in the destructor: the current directory, the
 * console's target, the alarm and the CPU affinity. Their scope therefore decides how long a
 * change lasts, and relative paths given to the file helpers land in the current ScopedTempDir.
 */
#include "test_support.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dos/console.h"
#include "text/string_ops.h"

// On a cross build, tests/CMakeLists.txt sets the emulator's words, each
// followed by a comma; a native build (and the fuzzers) start the binary
// itself.
#ifndef KORVADA_EMULATOR_WORDS
#define KORVADA_EMULATOR_WORDS
#endif

namespace korvada::testing {

namespace fs = std::filesystem;

ScopedTempDir::ScopedTempDir() {
  previous_cwd_ = fs::current_path().string();
  std::string pattern = (fs::temp_directory_path() / "korvada-XXXXXX").string();
  // mkdtemp writes the final name over the Xs in place, so `pattern` holds the real path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
  fs::current_path(path_);
}

// Leaves the directory before removing it. Errors go into `ignored`, since an exception thrown
// from a destructor would end the test program.
ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  fs::current_path(previous_cwd_, ignored);
  // Restore write access so that read-only fixtures can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator opens a directory only when it is next incremented, so access added here comes
    // in time for it to descend.
    if (it->is_directory(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add,
                      ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

ConsoleCapture::ConsoleCapture() { dos::Console().CaptureInto(&text_); }
// Sets no target rather than the earlier one, so captures must not be nested.
ConsoleCapture::~ConsoleCapture() { dos::Console().CaptureInto(nullptr); }

// Splits at CR LF and passes each line's range with its line end included. "A\r\n\r\nB" gives 0 to
// 3, 3 to 5, which is blank, and 5 to 6: a last line without CR LF runs to the end of the text.
std::vector<TextLayout::Paragraph> ParagraphsOf(std::string_view text) {
  TextLayout layout;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    const size_t next = end == std::string_view::npos ? text.size() : end + 2;
    layout.AddLine(start, next, IsBlank(text.substr(start, end - start)));
    start = next;
  }
  return layout.paragraphs;
}

RunSettings QuietSettings() {
  RunSettings settings;
  settings.QuietMode = true;
  return settings;
}

std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The brackets keep empty arguments and spaces visible: "a b" and "" give "[a b][]".
std::string Join(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& arg : args) joined += "[" + arg + "]";
  return joined;
}

std::set<std::string> DirectoryEntries(const std::string& path) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(path)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  // For an empty file this sets the stream's fail bit, but str() still returns the empty string,
  // so that is no error.
  bytes << in.rdbuf();
  return bytes.str();
}

// lstat does not follow links, so a link whose target is missing still counts as existing.
bool PathExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

void MakeDirectory(const std::string& path) { fs::create_directories(path); }

std::time_t LocalTime(int year, int month, int day, int hour, int minute,
                      int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 leaves it to mktime to work out whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

void SetModificationTime(const std::string& path, std::time_t when) {
  // Sets the access time as well, both to whole seconds; for a link, the link's own times change.
  const timespec times[2] = {{when, 0}, {when, 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::runtime_error("utimensat failed on " + path);
  }
}

std::time_t DaysAgo(int days_ago) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The day may fall to 0 or below, which mktime carries into the month before: 3 March less 5
  // days is day -2, which is 26 February in a common year.
  return LocalTime(local.tm_year + 1900, local.tm_mon + 1,
                   local.tm_mday - days_ago);
}

// SIGALRM ends the process unless it is handled. A process has only one alarm, so a second guard
// would replace the first one's.
HangGuard::HangGuard() { alarm(60); }
HangGuard::~HangGuard() { alarm(0); }

// The count includes the descriptor that the iteration itself holds open, so compare two counts
// rather than rely on one.
size_t DescriptorsOpen() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

std::string MappingsOf(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  std::string found;
  for (std::string line; std::getline(maps, line);) {
    // The added slash limits the match to files below the directory: "/tmp/a" does not find
    // "/tmp/ab/x".
    if (line.find(path + "/") != std::string::npos) found += line + "\n";
  }
  return found;
}

// Pins the calling thread to the first CPU it may use; threads it starts afterwards inherit this.
// With `one` false nothing changes, and `pinned_` records whether there is anything to restore.
OnOneCpu::OnOneCpu(bool one) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (!one || sched_getaffinity(0, sizeof set, &set) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus_.push_back(cpu);
  }
  if (cpus_.empty()) return;
  cpu_set_t first;
  CPU_ZERO(&first);
  CPU_SET(cpus_.front(), &first);
  pinned_ = sched_setaffinity(0, sizeof first, &first) == 0;
}

OnOneCpu::~OnOneCpu() {
  if (!pinned_) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int cpu : cpus_) CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

std::vector<std::string> BinaryCommand() {
  return {KORVADA_EMULATOR_WORDS KORVADA_BINARY};
}

bool BinaryIsEmulated() { return BinaryCommand().size() > 1; }

std::string BinaryShellWords() { return BinaryShellWords(KORVADA_BINARY); }

std::string BinaryShellWords(const std::string& binary) {
  std::vector<std::string> command = BinaryCommand();
  // The binary is always the last word, after any emulator words, so only that one is replaced.
  command.back() = binary;
  std::string words;
  for (const std::string& word : command) {
    if (!words.empty()) words += ' ';
    words += "'" + word + "'";
  }
  return words;
}

// `arguments` is shell text and is not quoted, so it may hold redirections. With exec the binary
// takes the shell's place, and its death by a signal is seen here as -1 instead of as an exit code
// made by the shell.
int RunBinary(const std::string& arguments, std::string* output,
              const std::string& shell_setup) {
  std::string command =
      "exec " + BinaryShellWords() + " " + arguments + " </dev/null";
  if (!shell_setup.empty()) command = shell_setup + "; " + command;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed");
  std::string text;
  char chunk[4096];
  size_t got;
  // Reads to the end before pclose, since closing the pipe early could stop a binary that is still
  // writing.
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
    text.append(chunk, got);
  const int status = pclose(pipe);
  if (output != nullptr) *output = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunBinaryWithErrors(const std::string& arguments, std::string* error,
                        std::string* output) {
  // Outside the current directory, which is often a search directory: a
  // file there would be a bulletin, and newer than the database.
  std::string path =
      (fs::temp_directory_path() / "korvada-err-XXXXXX").string();
  const int descriptor = mkstemp(path.data());
  if (descriptor < 0) throw std::runtime_error("mkstemp failed");
  // Only the unique name is needed: the shell opens the file again for the redirection.
  close(descriptor);
  std::string ignored;
  const int status =
      RunBinary(arguments + " 2>'" + path + "'", output ? output : &ignored);
  *error = ReadFile(path);
  unlink(path.c_str());
  return status;
}

}  // namespace korvada::testing
