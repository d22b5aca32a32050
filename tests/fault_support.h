#pragma once

#include <limits.h>
#include <unistd.h>

#include <string>

#include "host/fault_seam.h"

namespace korvada::testing {

// Disarms the fault seam when the scope ends, also when an assertion ends
// the test early.
struct DisarmAtEnd {
  DisarmAtEnd() = default;
  DisarmAtEnd(const DisarmAtEnd&) = delete;
  DisarmAtEnd& operator=(const DisarmAtEnd&) = delete;
  ~DisarmAtEnd() { host::DisarmFault(); }
};

// The run sees `cpus` CPUs while it lives, whatever the machine has.
class UsableCpusFor {
 public:
  explicit UsableCpusFor(int cpus) { host::SetUsableCpus(cpus); }
  ~UsableCpusFor() { host::SetUsableCpus(0); }
  UsableCpusFor(const UsableCpusFor&) = delete;
  UsableCpusFor& operator=(const UsableCpusFor&) = delete;
};

// The last component of the file a call names or is made on.
inline std::string FileOf(const host::CallSite& call) {
  std::string path;
  if (call.path != nullptr) {
    path = call.path;
  } else if (call.fd >= 0) {
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(call.fd);
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length > 0) path.assign(target, static_cast<size_t>(length));
  }
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The CPUs the tables of paths that depend on them run at: one (no thread
// beside the writer's), two (read ahead, written in place) and eight (the
// work files written behind, the sort's pieces made apart).
constexpr int kCpuCounts[] = {1, 2, 8};

}  // namespace korvada::testing
