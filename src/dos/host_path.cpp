/*
 * Maps a DOS name onto a host path one component at a time, with the path helpers that this needs.
 * Each component is tried as spelled, and only if that entry is missing is its directory listed
 * for a case-blind match. After the first component with no match, the rest are joined on without
 * looking, as nothing can exist below it. A directory that cannot be read stops the walk with an
 * error.
 */
#include "dos/host_path.h"

#include <cerrno>
#include <optional>

#include "dos/dos_error.h"
#include "dos/errno_map.h"
#include "host/host_calls.h"

namespace korvada::dos {

namespace {

// ASCII only and independent of the locale: bytes from 0x80 up must match exactly.
char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Looks at the link itself and not its target, so a dangling link still counts as an entry.
bool EntryExists(const std::string& host_path) {
  host::FileFacts facts;
  return host::LinkStat(host_path.c_str(), facts) == 0;
}

// The case-blind match of `component` in host directory `dir`, first in byte
// order of the host names. A directory that exists but cannot be read sets
// `error`: guessing that the name is missing would pass over a file.
std::optional<std::string> FindCaseBlind(const std::string& dir,
                                         std::string_view component,
                                         HostPath& result) {
  DosError& error = result.error;
  host::Directory listing;
  // An empty `dir` is the current directory, as in JoinHostPath, but the host needs a name to
  // open.
  if (!listing.Open(dir.empty() ? "." : dir.c_str())) {
    // These two mean that nothing can lie under `dir`, which is a plain miss; other failures leave
    // the question open.
    if (errno != ENOENT && errno != ENOTDIR) {
      result.host_errno = errno;
      error = DosErrorFromErrno(errno, dir);
    }
    return std::nullopt;
  }
  std::optional<std::string> best;
  while (const char* entry = listing.Next()) {
    const std::string_view name = entry;
    if (!EqualsIgnoringCase(name, component)) continue;
    // The host lists entries in no set order, so the smallest name is kept: of `Readme` and
    // `README`, `README` wins, as 'E' sorts below 'e'.
    if (!best || name < *best) best = std::string(name);
  }
  // Next gives null both at the end and on failure, and errno tells them apart. A match already
  // found is dropped on failure, since the unread entries might hold a smaller one.
  if (errno != 0) {
    result.host_errno = errno;
    error = DosError::kDiskReadError;
  }
  if (error != DosError::kNone) return std::nullopt;
  return best;
}

}  // namespace

bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }

size_t DrivePrefixLength(std::string_view dos_name) {
  return dos_name.size() >= 2 && IsAsciiLetter(dos_name[0]) &&
                 dos_name[1] == ':'
             ? 2
             : 0;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::string JoinHostPath(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

std::string HostDirectoryOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  // The root keeps its slash: `/a` gives `/`, while `a/b` gives `a`.
  return host_path.substr(0, slash == 0 ? 1 : slash);
}

std::string HostBaseNameOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

HostPath ResolveDosPath(std::string_view dos_name) {
  HostPath result;
  const size_t drive = DrivePrefixLength(dos_name);
  if (drive != 0) {
    if (FoldCase(dos_name[0]) != 'C') {
      result.error = DosError::kInvalidDrive;
      return result;
    }
    // What follows the prefix decides the start: `C:A` is relative to the current directory,
    // `C:\A` starts at the root.
    dos_name.remove_prefix(drive);
  }
  std::string host;
  if (!dos_name.empty() && IsDosSeparator(dos_name[0])) host = "/";
  bool parent_exists = true;
  size_t start = 0;
  // With `A\` the last pass starts at the end of the name and finds an empty component, which is
  // skipped.
  while (start <= dos_name.size()) {
    size_t end = start;
    while (end < dos_name.size() && !IsDosSeparator(dos_name[end])) ++end;
    const std::string_view component = dos_name.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    std::string candidate = JoinHostPath(host, component);
    if (parent_exists && !EntryExists(candidate)) {
      if (std::optional<std::string> match =
              FindCaseBlind(host, component, result)) {
        candidate = JoinHostPath(host, *match);
      } else if (result.error != DosError::kNone) {
        // `path` is still empty here, so callers must look at `error` first.
        return result;
      } else {
        parent_exists = false;
      }
    }
    host = std::move(candidate);
  }
  // An empty name or a bare `C:` has no components and means the current directory.
  result.path = host.empty() ? "." : host;
  return result;
}

}  // namespace korvada::dos
