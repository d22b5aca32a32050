#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

namespace korvada::dos::host {

// The host calls of the file layer whose failure ends a run. The product
// calls POSIX straight through; the fault-seam test build (see
// fault_seam.h) can make any one of them fail with a chosen errno.
int Open(const char* path, int flags, mode_t mode = 0);
// openat: `name` in the directory open as `dir_fd`; an open kind.
int OpenAt(int dir_fd, const char* name, int flags);
ssize_t Read(int fd, void* buffer, size_t size);
// pread: reads at `offset` without moving the file position; a read kind.
ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset);
ssize_t Write(int fd, const void* buffer, size_t size);
int Close(int fd);
int Rename(const char* from, const char* to);
int Unlink(const char* path);
int Sync(int fd);
// Opening a directory for a search, and reading its next entry: nullptr at
// the end with errno 0, or on failure with errno set.
DIR* OpenDirectory(const char* path);
dirent* ReadDirectory(DIR* handle);
int Access(const char* path, int mode);
// The run's effective user: its own links are followed anywhere. The seam
// build can pretend another (fault_seam.h).
uid_t EffectiveUser();
// faccessat: `name` in the directory open as `dir_fd`; an access kind.
int AccessAt(int dir_fd, const char* name, int mode);
// fstatat: the facts of `name` in the directory open as `dir_fd`. Not a
// counted call: a search passes over what it cannot look at. The
// fault-seam build may show another owner on links (PretendLinkOwner).
int StatAt(int dir_fd, const char* name, struct stat* info, int flags);
// Starts `body` on `thread` with the run's stop signals blocked, so that
// they always reach the main thread. False with errno set when the host
// cannot start it (EAGAIN): the caller then does the work itself.
bool StartThread(std::thread& thread, std::function<void()> body);

// The places where a thread the run started allocates what it hands back
// (a harvest, a sorted range, a piece of lines, a buffer, a batch, a
// record). The fault-seam build can make one of them raise std::bad_alloc
// there; the product does nothing.
enum class Allocation : std::uint8_t {
  kHarvest,
  kSortJob,
  kSortedPiece,
  kWriteBehind,
  kParagraphBatch,
  kIndexRecord,
};
#ifdef KORVADA_FAULT_SEAM
void Allocating(Allocation where);
#else
inline void Allocating(Allocation) {}
#endif

}  // namespace korvada::dos::host
