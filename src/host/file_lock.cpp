#include "host/file_lock.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "host/file_facts.h"
#include "host/host_calls.h"
#include "host/release_behind.h"

namespace korvada::host {

namespace {

// Another run erasing its files could unlink each file as it is locked;
// it creates no new one, so a few tries always end the race.
constexpr int kMostTries = 16;

// The process holding a lock on the file, from the host's lock table
// ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"); 0 when it is not
// there to read.
long LockHolder(const FileIdentity& file) {
  std::ifstream table("/proc/locks");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, place;
    fields >> number >> kind;
    if (kind == "->") continue;  // waiting, not holding
    fields >> mode >> access >> pid >> place;
    unsigned major_number = 0, minor_number = 0;
    unsigned long long inode = 0;
    if (std::sscanf(place.c_str(), "%x:%x:%llu", &major_number, &minor_number,
                    &inode) != 3) {
      continue;
    }
    const dev_t device = static_cast<dev_t>(file.device);
    if (inode != file.inode || major_number != major(device) ||
        minor_number != minor(device)) {
      continue;
    }
    long holder = 0;
    std::from_chars(pid.data(), pid.data() + pid.size(), holder);
    return holder > 0 ? holder : 0;
  }
  return 0;
}

}  // namespace

FileLock::~FileLock() { Release(); }

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void FileLock::Release() {
  Close(fd_);  // the lock goes with the descriptor
  fd_ = -1;
}

void FileLock::ReleaseBehind() {
  if (fd_ >= 0) Unlock(fd_);  // free now, as Release leaves it
  CloseBehind(fd_);
  fd_ = -1;
}

FileLock::Outcome FileLock::Take(const std::string& host_path) {
  Release();
  Outcome outcome;
  const char* path = host_path.c_str();
  for (int tries = 0; tries < kMostTries; ++tries) {
    const int fd = Open(
        path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
      outcome.failure = Failure::kOpening;
      outcome.host_errno = errno;
      return outcome;
    }
    FileFacts locked;
    if (StatOpen(fd, locked) != 0 || !locked.IsRegular()) {
      Close(fd);
      outcome.failure = Failure::kNotAFile;
      return outcome;
    }
    if (TryLockExclusive(fd) != 0) {
      const int error_number = errno;
      Close(fd);
      if (error_number == EWOULDBLOCK) {
        outcome.failure = Failure::kHeld;
        outcome.holder = LockHolder(locked.identity);
      } else {
        outcome.failure = Failure::kLocking;  // a file system without locks
        outcome.host_errno = error_number;
      }
      return outcome;
    }
    FileFacts named;
    if (LinkStat(path, named) == 0 && named.identity == locked.identity) {
      fd_ = fd;
      return outcome;
    }
    Close(fd);  // erased meanwhile: lock what is there now
  }
  outcome.failure = Failure::kHeld;
  return outcome;
}

}  // namespace korvada::host
