#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <thread>

#include "host/file_facts.h"

namespace korvada::host {

// The host calls of the run. Those whose failure matters go through the
// fault seam: the product calls the host straight through, and the
// fault-seam test build (see fault_seam.h) can make any one of them fail
// with a chosen errno.
int Open(const char* path, int flags, unsigned mode = 0);
// The opens of the text files, each an open kind. A file to read is
// opened without waiting, so that a FIFO put at its name cannot hold the
// run; ClearNonBlocking then makes its reads wait again. A link at the
// name itself is followed only when `follow_link`.
int OpenToRead(const char* path, bool follow_link);
// The same for `name` in the directory open as `dir_fd`, never making a
// terminal the run's own.
int OpenToReadAt(int dir_fd, const char* name, bool follow_link);
// A work file, emptied and then only appended to: a link at the name is
// not followed, and neither a FIFO nor a device is waited on or made the
// run's terminal.
int OpenWorkFile(const char* path);
// A file that must not exist yet, for writing.
int CreateNew(const char* path);
// A directory, for its sync.
int OpenDirectory(const char* path);
// Makes reads and writes on `fd` wait again, after an open that must not.
int ClearNonBlocking(int fd);
// pread: reads at `offset` without moving the file position; a read kind.
std::ptrdiff_t ReadAt(int fd, void* buffer, size_t size, std::int64_t offset);
std::ptrdiff_t Write(int fd, const void* buffer, size_t size);
int Close(int fd);
int Rename(const char* from, const char* to);
int Unlink(const char* path);
int Sync(int fd);

// A directory open for listing, closed with its handle.
class Directory {
 public:
  Directory() = default;
  ~Directory();
  Directory(Directory&& other) noexcept;
  Directory& operator=(Directory&& other) noexcept;
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // opendir: false with errno set when it cannot be listed; a search kind.
  bool Open(const char* path);
  // readdir: the next entry's name; nullptr at the end with errno 0, or on
  // failure with errno set. A read-directory kind.
  const char* Next();
  // The descriptor of the directory open, for the calls made in it.
  int fd() const;

 private:
  void* handle_ = nullptr;  // the host's DIR
};

// The facts of `path`, links followed (stat) or not (lstat), and of the
// file open on `fd` (fstat): 0, or -1 with errno set. Stat kinds.
int Stat(const char* path, FileFacts& facts);
int LinkStat(const char* path, FileFacts& facts);
int StatOpen(int fd, FileFacts& facts);
// readlink: the text of the link `path`, at most `size` bytes of it, not
// ended by a NUL; its length, or -1 with errno set. A link-read kind.
std::ptrdiff_t ReadLink(const char* path, char* buffer, size_t size);
// fstatat: the facts of `name` in the directory open as `dir_fd`, links
// followed when `follow_link`. Not a counted call: a search passes over
// what it cannot look at. The fault-seam build may show another owner on
// links (PretendLinkOwner).
int StatAt(int dir_fd, const char* name, FileFacts& facts, bool follow_link);
// fchown of both ids, fchown of the group alone, and fchmod of the
// permission bits (set-id and sticky ones too): 0, or -1 with errno set.
// Change-owner kinds.
int ChangeOwner(int fd, UserId owner, GroupId group);
int ChangeGroup(int fd, GroupId group);
int ChangeMode(int fd, std::uint32_t permissions);

// The modes of Access and AccessAt, combined with |.
constexpr int kMayWrite = 2;   // W_OK
constexpr int kMaySearch = 1;  // X_OK, of a directory
int Access(const char* path, int mode);
// faccessat: `name` in the directory open as `dir_fd`; an access kind.
int AccessAt(int dir_fd, const char* name, int mode);

// The run's effective user: its own links are followed anywhere. The seam
// build can pretend another (fault_seam.h).
UserId EffectiveUser();
// This process's id, and whether no process of the id `pid` exists.
long ProcessId();
bool ProcessIsGone(long pid);

// The host's clock: the seconds since 1970 (UTC) now, and a moment in
// them as the local calendar has it; false when the host cannot say.
std::int64_t SecondsNow();
bool LocalTime(std::int64_t seconds, std::tm& local);

// The standard streams, for WriteAll.
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;
// Run once at start: a standard stream the caller closed is opened on
// /dev/null, so that no file opened later gets its number and receives the
// console's text.
void ReserveStandardStreams();

// An exclusive lock on the file open on `fd`, taken without waiting:
// 0, or -1 with errno set (EWOULDBLOCK when another holds it). A lock
// kind. Unlock frees it (it also goes with the last descriptor).
int TryLockExclusive(int fd);
void Unlock(int fd);

// The `size` bytes of the file open on `fd` mapped read-only, every page
// at once where the host can: null when it cannot. A map kind. Unmap
// undoes it.
const char* MapReadOnly(int fd, size_t size);
void Unmap(const void* base, size_t size);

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

}  // namespace korvada::host
