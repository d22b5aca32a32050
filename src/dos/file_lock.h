#pragma once

#include <string_view>

#include "dos/dos_error.h"

namespace korvada::dos {

// An exclusive lock on a file, taken without blocking. The host drops it
// when the process ends, however it ends, so no lock outlives its run.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  struct Outcome {
    DosError error = DosError::kNone;  // creating the file, or 5 when held
    int host_errno = 0;
    bool held_elsewhere = false;  // another process holds the lock
    long holder = 0;              // its process id, 0 when the host can't tell
  };
  // Locks the file `dos_name`, creating it empty when it does not exist
  // but never cutting it: another run's text stays whole. A name the file
  // writer would refuse (a link, a FIFO, a directory) is refused the same
  // way. The lock is on the file that is under the name once it is held,
  // not on one another run erased meanwhile.
  Outcome Take(std::string_view dos_name);
  void Release();
  // Releases it as Release does, but leaves its descriptor to CloseBehind:
  // it may be the last hold on a large file erased.
  void ReleaseBehind();

 private:
  int fd_ = -1;
};

}  // namespace korvada::dos
