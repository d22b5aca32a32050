#include "dos/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "dos/create_check.h"
#include "dos/errno_map.h"
#include "dos/host_calls.h"
#include "dos/release_behind.h"

namespace korvada::dos {

namespace {

// Another run erasing its files could unlink each file as it is locked;
// it creates no new one, so a few tries always end the race.
constexpr int kMostTries = 16;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The process holding a lock on the file, from the host's lock table
// ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"); 0 when it is not
// there to read.
long LockHolder(const struct stat& file) {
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
    if (inode != static_cast<unsigned long long>(file.st_ino) ||
        major_number != major(file.st_dev) ||
        minor_number != minor(file.st_dev)) {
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
  host::Close(fd_);  // the lock goes with the descriptor
  fd_ = -1;
}

void FileLock::ReleaseBehind() {
  if (fd_ >= 0) flock(fd_, LOCK_UN);  // free now, as Release leaves it
  CloseBehind(fd_);
  fd_ = -1;
}

FileLock::Outcome FileLock::Take(std::string_view dos_name) {
  Release();
  Outcome outcome;
  const CreateCheck check = CheckCreatable(dos_name, CreateKind::kTruncate);
  if (check.error != DosError::kNone) {
    outcome.error = check.error;
    outcome.host_errno = check.host_errno;
    return outcome;
  }
  const char* path = check.host_path.c_str();
  for (int tries = 0; tries < kMostTries; ++tries) {
    const int fd = host::Open(
        path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
      outcome.host_errno = errno;
      outcome.error = errno == ELOOP
                          ? DosError::kAccessDenied
                          : DosErrorFromErrno(errno, check.host_path);
      return outcome;
    }
    struct stat locked;
    if (fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      host::Close(fd);
      outcome.error = DosError::kAccessDenied;
      return outcome;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error_number = errno;
      host::Close(fd);
      outcome.error = DosError::kAccessDenied;
      if (error_number == EWOULDBLOCK) {
        outcome.held_elsewhere = true;
        outcome.holder = LockHolder(locked);
      } else {
        outcome.host_errno = error_number;  // a file system without locks
      }
      return outcome;
    }
    struct stat named;
    if (lstat(path, &named) == 0 && SameFile(named, locked)) {
      fd_ = fd;
      return outcome;
    }
    host::Close(fd);  // erased meanwhile: lock what is there now
  }
  outcome.error = DosError::kAccessDenied;
  outcome.held_elsewhere = true;
  return outcome;
}

}  // namespace korvada::dos
