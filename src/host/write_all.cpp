/*
 * Hands the rest of the view to host::Write until none is left.
 */
#include "host/write_all.h"

#include <cerrno>

#include "host/host_calls.h"

namespace korvada::host {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = host::Write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return false;
    // Zero bytes written would repeat the loop without progress, so it becomes an error.
    if (wrote == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(wrote));
  }
  return true;
}

}  // namespace korvada::host
