#pragma once

#include <string>

namespace korvada::host {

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

  enum class Failure {
    kNone,
    kOpening,   // the file cannot be opened or created: `host_errno`
    kNotAFile,  // what is under the name is no regular file
    kLocking,   // the host cannot lock it: `host_errno`
    kHeld,      // another process holds the lock: `holder`
  };
  struct Outcome {
    Failure failure = Failure::kNone;
    int host_errno = 0;
    long holder = 0;  // its process id, 0 when the host can't tell
  };
  // Locks the file at `host_path`, creating it empty when it does not exist
  // but never cutting it: another run's text stays whole. A link at the
  // name is not followed (kOpening, ELOOP). The lock is on the file that is
  // under the name once it is held, not on one another run erased
  // meanwhile.
  Outcome Take(const std::string& host_path);
  void Release();
  // Releases it as Release does, but leaves its descriptor to CloseBehind:
  // it may be the last hold on a large file erased.
  void ReleaseBehind();

 private:
  int fd_ = -1;
};

}  // namespace korvada::host
