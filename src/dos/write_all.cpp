/*
 * Writes bytes out whole to a descriptor, and splices kept pieces back into a buffer.
 */
#include "dos/write_all.h"

#include <cerrno>

#include "dos/host_calls.h"

namespace korvada::dos {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = host::Write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return false;
    // A zero return sets no errno, and retrying it could loop forever.
    if (wrote == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(wrote));
  }
  return true;
}

void Assemble(std::string_view buffer, const std::vector<KeptBytes>& kept,
              std::string& out) {
  out.clear();
  size_t from = 0;
  for (const KeptBytes& piece : kept) {
    // Offsets count in `buffer` and must not decrease: "abcd" with "X" at 2 gives "abXcd".
    out.append(buffer.substr(from, piece.at - from));
    out.append(piece.bytes);
    from = piece.at;
  }
  out.append(buffer.substr(from));
}

}  // namespace korvada::dos
