/*
 * Passes the file layer's calls on to POSIX. In the seam build each wrapper first asks one shared
 * plan whether to fail, and a call chosen to fail returns its error value with errno set, mostly
 * without reaching the host. Arming or disarming replaces the whole plan, so the count and the
 * delivered flag start afresh.
 */
#include "dos/host_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#ifdef KORVADA_FAULT_SEAM
#include "dos/fault_seam.h"
#endif

namespace korvada::dos::host {

#ifdef KORVADA_FAULT_SEAM
namespace {

struct FaultPlan {
  std::uint64_t nth = 0;
  std::uint64_t counted = 0;
  int error_number = 0;
  std::uint32_t kinds = 0;
  bool always = false;
  bool delivered = false;
};
FaultPlan plan;

// True when this call is the one to fail; errno is then set.
bool Fails(HostCall call) {
  // Kinds that are not armed are not counted either: with reads and writes armed and `nth` 2, the
  // sequence open, read, write fails at the write.
  if ((plan.kinds & KindBit(call)) == 0) return false;
  // Taken before the count, so under FailAlways CallsCounted stays 0 and FaultDelivered stays
  // false.
  if (plan.always) {
    errno = plan.error_number;
    return true;
  }
  ++plan.counted;
  if (plan.nth == 0 || plan.counted != plan.nth) return false;
  plan.delivered = true;
  errno = plan.error_number;
  return true;
}

}  // namespace

void ArmFault(std::uint64_t nth, int error_number, std::uint32_t kinds) {
  plan = FaultPlan{nth, 0, error_number, kinds, false, false};
}

void FailAlways(int error_number, std::uint32_t kinds) {
  plan = FaultPlan{0, 0, error_number, kinds, true, false};
}

void DisarmFault() { plan = FaultPlan{}; }
std::uint64_t CallsCounted() { return plan.counted; }
bool FaultDelivered() { return plan.delivered; }

// Returns from the wrapper that uses it, so it must stand before the host call; in the product it
// expands to nothing.
#define KORVADA_FAIL_IF(call, failed) \
  if (Fails(HostCall::call)) return failed
#else
#define KORVADA_FAIL_IF(call, failed)
#endif

// The fault check stands outside the retry loop, so an open interrupted by a signal and repeated
// counts once.
int Open(const char* path, int flags, mode_t mode) {
  KORVADA_FAIL_IF(kOpen, -1);
  int fd;
  do {
    fd = open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Unlike Open, this does not retry: a short count or EINTR goes back to the caller.
ssize_t Read(int fd, void* buffer, size_t size) {
  KORVADA_FAIL_IF(kRead, -1);
  return read(fd, buffer, size);
}

ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset) {
  KORVADA_FAIL_IF(kRead, -1);
  return pread(fd, buffer, size, offset);
}

ssize_t Write(int fd, const void* buffer, size_t size) {
  KORVADA_FAIL_IF(kWrite, -1);
  return write(fd, buffer, size);
}

int Close(int fd) {
  // A descriptor that was never opened is no call at all: it succeeds and is not counted, so
  // owners may close -1 freely.
  if (fd < 0) return 0;
#ifdef KORVADA_FAULT_SEAM
  if (Fails(HostCall::kClose)) {
    // The descriptor is gone all the same, as after a failed close(2).
    const int error_number = errno;
    close(fd);
    errno = error_number;
    return -1;
  }
#endif
  // Not repeated on EINTR: Linux has already freed the number, and another thread may have been
  // given it since.
  return close(fd);
}

int Rename(const char* from, const char* to) {
  KORVADA_FAIL_IF(kRename, -1);
  return rename(from, to);
}

int Unlink(const char* path) {
  KORVADA_FAIL_IF(kUnlink, -1);
  return unlink(path);
}

int Sync(int fd) {
  KORVADA_FAIL_IF(kSync, -1);
  return fsync(fd);
}

DIR* OpenDirectory(const char* path) {
  KORVADA_FAIL_IF(kSearch, nullptr);
  return opendir(path);
}

int Access(const char* path, int mode) {
  KORVADA_FAIL_IF(kAccess, -1);
  return access(path, mode);
}

}  // namespace korvada::dos::host
