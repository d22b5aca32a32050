#include "dos/unfinished_file.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <string_view>
#include <vector>

#include "dos/host_path.h"
#include "host/host_calls.h"

namespace korvada::dos {

namespace {

constexpr std::string_view kSuffix = ".new";

// Digits as std::to_string writes them: no sign, no leading zero.
bool IsWrittenNumber(std::string_view text) {
  if (text.empty() || text.size() > 10) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return text.size() == 1 || text[0] != '0';
}

std::atomic<unsigned long> next_number{0};

// True when `entry` is ".NAME.PID.N.new" for `final_name` (case-blind, as
// DOS names compare); `pid` and `number` are then its PID and N.
bool ParseUnfinishedName(std::string_view entry, std::string_view final_name,
                         long& pid, unsigned long& number) {
  if (entry.size() <= 1 + kSuffix.size() || entry[0] != '.' ||
      !entry.ends_with(kSuffix)) {
    return false;
  }
  entry.remove_prefix(1);
  entry.remove_suffix(kSuffix.size());
  const size_t counter_dot = entry.rfind('.');
  if (counter_dot == std::string_view::npos) return false;
  const std::string_view counter = entry.substr(counter_dot + 1);
  entry = entry.substr(0, counter_dot);
  const size_t pid_dot = entry.rfind('.');
  if (pid_dot == std::string_view::npos) return false;
  const std::string_view pid_text = entry.substr(pid_dot + 1);
  if (!EqualsIgnoringCase(entry.substr(0, pid_dot), final_name) ||
      !IsWrittenNumber(counter) || !IsWrittenNumber(pid_text)) {
    return false;
  }
  std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
  std::from_chars(counter.data(), counter.data() + counter.size(), number);
  return pid > 0 && pid <= INT_MAX;
}

// A file of this process's id that it has not named yet was left by an
// earlier process that had the same id.
bool WriterIsGone(long pid, unsigned long number) {
  if (pid == host::ProcessId()) return number >= next_number.load();
  return host::ProcessIsGone(pid);
}

}  // namespace

std::string UnfinishedNameFor(const std::string& final_path) {
  std::string name = ".";
  name += HostBaseNameOf(final_path);
  name += ".";
  name += std::to_string(host::ProcessId());
  name += ".";
  name += std::to_string(next_number++);
  name += kSuffix;
  // Beside the output, in the same spelling of its directory.
  const bool bare = final_path.find('/') == std::string::npos;
  return JoinHostPath(bare ? "" : HostDirectoryOf(final_path), name);
}

void RemoveStaleUnfinishedFiles(const std::string& final_path) {
  const std::string dir = HostDirectoryOf(final_path);
  const std::string final_name = HostBaseNameOf(final_path);
  std::vector<std::string> stale;
  {
    host::Directory listing;
    if (!listing.Open(dir.c_str())) return;
    while (const char* entry = listing.Next()) {
      long pid = 0;
      unsigned long number = 0;
      if (ParseUnfinishedName(entry, final_name, pid, number) &&
          WriterIsGone(pid, number)) {
        stale.push_back(JoinHostPath(dir, entry));
      }
    }
  }
  for (const std::string& path : stale) {
    host::FileFacts facts;
    if (host::LinkStat(path.c_str(), facts) == 0 && facts.IsRegular()) {
      host::Unlink(path.c_str());
    }
  }
}

}  // namespace korvada::dos
