/*
 * Makes each host call the program needs through one thin function over POSIX and turns stat
 * records into FileFacts. Most calls pass through Seam, which in the product build simply makes
 * them. In the fault-seam build Seam runs the hook, asks Fails whether to fail the call, makes it,
 * then lets Returned send a signal due after it. Two counts decide which call fails: `plan`,
 * counted on the arming thread alone, and the any_thread_ atomics, counted on every thread. `plan`
 * has no lock, so arm and disarm while no other thread is making calls.
 */
#include "host/host_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <system_error>
#include <utility>

#include "host/fault_seam.h"
#include "host/process_signals.h"

#ifdef KORVADA_FAULT_SEAM

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#endif

namespace korvada::host {

#ifdef KORVADA_FAULT_SEAM
namespace {

enum class Action : std::uint8_t { kNone, kFail, kSignal };

// `counted` keeps rising past `nth`, so the chosen call is hit once: with `nth` 3 the calls are
// numbered 1, 2, 3, 4 and only 3 matches. A test can arm with 0 to learn the total, then arm again
// for each number up to it.
struct FaultPlan {
  std::uint64_t nth = 0;
  std::uint64_t counted = 0;
  std::uint32_t kinds = 0;
  Action action = Action::kNone;
  int number = 0;  // the errno or the signal
  SignalMoment moment = SignalMoment::kBeforeCall;
  bool always = false;
  bool delivered = false;
  std::vector<HostCall> log;
};
FaultPlan plan;
bool skip_syncs = false;
bool pretending_user = false;
UserId pretended_user = 0;
// Negative for the real owners: StatAt puts in its value only from 0 up, as 0 is root, a user like
// others.
std::int64_t pretended_link_owner = -1;
// Only the thread that armed the plan counts its calls (a failure armed
// for always hits every thread): the read-ahead workers' calls interleave
// differently from run to run.
std::atomic<std::thread::id> armed_thread;

bool OnArmedThread() {
  // A default thread id equals no running thread's, so nothing is counted before the first Arm.
  return armed_thread.load() == std::this_thread::get_id();
}

// To the process, as kill(1) sends it: the host picks the thread.
void RaisePreservingErrno(int signal_number) {
  // Raised after a call, the signal must not disturb the errno that call left for its caller,
  // whatever kill or a handler does to it.
  const int saved = errno;
  kill(getpid(), signal_number);
  errno = saved;
}

// A fault counted on every thread: for calls made behind or ahead.
std::atomic<std::uint32_t> any_thread_kinds{0};
std::atomic<std::uint64_t> any_thread_nth{0};
std::atomic<std::uint64_t> any_thread_counted{0};
std::atomic<int> any_thread_error{0};
std::atomic<bool> any_thread_delivered{false};

// The increment is atomic, so two threads never get the same number and only one can match `nth`.
// The first call gets 1, so an `nth` of 0 matches none and only counts.
bool FailsOnAnyThread(HostCall call) {
  if ((any_thread_kinds.load() & KindBit(call)) == 0) return false;
  if (++any_thread_counted != any_thread_nth.load()) return false;
  any_thread_delivered.store(true);
  errno = any_thread_error.load();
  return true;
}

// Counts the call; true when it is the one to fail (errno is then set).
bool Fails(HostCall call) {
  // Asked first: a call failed here is neither counted nor logged in `plan`.
  if (FailsOnAnyThread(call)) return true;
  if ((plan.kinds & KindBit(call)) == 0) return false;
  // Comes before the thread check, so it reaches workers too. These failures are not counted,
  // logged or marked as delivered.
  if (plan.always) {
    errno = plan.number;
    return true;
  }
  if (!OnArmedThread()) return false;
  ++plan.counted;
  plan.log.push_back(call);
  if (plan.nth == 0 || plan.counted != plan.nth) return false;
  plan.delivered = true;
  if (plan.action == Action::kFail) {
    errno = plan.number;
    return true;
  }
  // The answer is still false, so the call goes ahead after the signal. One armed for kAfterCall
  // is already marked delivered here, but Returned sends it.
  if (plan.moment == SignalMoment::kBeforeCall) {
    RaisePreservingErrno(plan.number);
  }
  return false;
}

// After the call `Fails` let through: the signal armed for after it.
void Returned(HostCall call) {
  // Fails has just counted this same call, so `counted` equal to `nth` means this one and not an
  // earlier one.
  if (!OnArmedThread() || (plan.kinds & KindBit(call)) == 0 ||
      plan.action != Action::kSignal || plan.counted != plan.nth ||
      plan.moment != SignalMoment::kAfterCall) {
    return;
  }
  plan.nth = 0;  // once
  RaisePreservingErrno(plan.number);
}

// Never changed once published: a new hook replaces the whole object, so a thread still running
// the old one is not disturbed.
struct CallHook {
  std::uint32_t kinds = 0;
  std::function<void(const CallSite&)> run;
};
std::mutex hook_mutex;
std::shared_ptr<const CallHook> hook;  // under hook_mutex
// Set while there is a hook: without one a call takes no lock.
std::atomic<bool> hook_set{false};

void RunHook(const CallSite& site) {
  if (!hook_set.load()) return;
  std::shared_ptr<const CallHook> current;
  {
    // Held only to copy the pointer. The hook runs unlocked, so it may make host calls or set
    // another hook without deadlock, and the copy keeps it alive if it is replaced meanwhile. A
    // hook that makes a call of its own kinds through these functions is entered again.
    const std::lock_guard<std::mutex> lock(hook_mutex);
    current = hook;
  }
  if (!current || (current->kinds & KindBit(site.kind)) == 0) return;
  const int saved = errno;
  current->run(site);
  errno = saved;
}

// `failed` is what the real call returns on failure, so callers can't tell the two apart; Fails
// has set errno. The hook runs even before a call that is then failed. A retry loop inside `call`
// counts as one call.
template <typename Result, typename Call>
Result Seam(HostCall kind, Result failed, Call call, const char* path = nullptr,
            int fd = -1, int flags = 0) {
  RunHook(CallSite{kind, path, fd, flags});
  if (Fails(kind)) return failed;
  const Result result = call();
  Returned(kind);
  return result;
}

}  // namespace

namespace {

// Only the calling thread's calls are counted from now on.
void Arm(std::uint64_t nth, std::uint32_t kinds, Action action, int number) {
  // The whole plan is replaced, so the count, log and flags of the last one are gone. The hook,
  // the any-thread fault and the allocation failure stay armed.
  armed_thread.store(std::this_thread::get_id());
  plan = FaultPlan{};
  plan.nth = nth;
  plan.kinds = kinds;
  plan.action = action;
  plan.number = number;
}

}  // namespace

void ArmFault(std::uint64_t nth, int error_number, std::uint32_t kinds) {
  Arm(nth, kinds, Action::kFail, error_number);
}

void FailAlways(int error_number, std::uint32_t kinds) {
  ArmFault(0, error_number, kinds);
  // Set after arming, since Arm puts in a fresh plan and would clear it; ArmSignal sets `moment`
  // last for the same reason.
  plan.always = true;
}

void ArmSignal(std::uint64_t nth, int signal_number, std::uint32_t kinds,
               SignalMoment moment) {
  Arm(nth, kinds, Action::kSignal, signal_number);
  plan.moment = moment;
}

namespace {

// Allocation failures are counted on every thread but the arming one: they
// stand for a worker's allocation, whichever worker makes it.
constexpr int kNoAllocationArmed = -1;
std::atomic<int> allocation_armed{kNoAllocationArmed};
std::atomic<std::uint64_t> allocation_nth{0};
std::atomic<std::uint64_t> allocations_counted{0};
std::atomic<bool> allocation_failed{false};
std::atomic<std::thread::id> allocation_arming_thread;

}  // namespace

void ArmAllocationFailure(Allocation where, std::uint64_t nth) {
  // Disarmed first and armed last: a worker that sees the new place also finds its `nth` and a
  // count starting from 0.
  allocation_armed.store(kNoAllocationArmed);
  allocation_arming_thread.store(std::this_thread::get_id());
  allocation_nth.store(nth);
  allocations_counted.store(0);
  allocation_failed.store(false);
  allocation_armed.store(static_cast<int>(where));
}

void Allocating(Allocation where) {
  if (allocation_armed.load() != static_cast<int>(where) ||
      allocation_arming_thread.load() == std::this_thread::get_id()) {
    return;
  }
  // Only the thread that draws exactly `nth` raises; allocations before and after it pass.
  const std::uint64_t n = ++allocations_counted;
  if (n != allocation_nth.load()) return;
  allocation_failed.store(true);
  throw std::bad_alloc();
}

std::uint64_t AllocationsCounted() { return allocations_counted.load(); }
bool AllocationFailed() { return allocation_failed.load(); }

void PretendLinkOwner(std::int64_t owner) { pretended_link_owner = owner; }

void ArmFaultOnAnyThread(std::uint64_t nth, int error_number,
                         std::uint32_t kinds) {
  // No kinds while the rest changes, as with allocations: a call on another thread must not be
  // matched against a half-set fault.
  any_thread_kinds.store(0);
  any_thread_nth.store(nth);
  any_thread_error.store(error_number);
  any_thread_counted.store(0);
  any_thread_delivered.store(false);
  any_thread_kinds.store(kinds);
}

std::uint64_t CallsCountedOnAnyThread() { return any_thread_counted.load(); }

// Clears the plan's count and log, so read CallsCounted and CallLog before it. The any-thread and
// allocation counts stay until they are next armed, and SkipSyncs keeps its setting.
void DisarmFault() {
  any_thread_kinds.store(0);
  plan = FaultPlan{};
  pretending_user = false;
  pretended_link_owner = -1;
  allocation_armed.store(kNoAllocationArmed);
  const std::lock_guard<std::mutex> lock(hook_mutex);
  hook.reset();
  hook_set.store(false);
}

void SetCallHook(std::uint32_t kinds,
                 std::function<void(const CallSite&)> run) {
  auto made = std::make_shared<CallHook>(CallHook{kinds, std::move(run)});
  const std::lock_guard<std::mutex> lock(hook_mutex);
  // Stored before the flag is set, so a thread that sees the flag finds the hook.
  hook = std::move(made);
  hook_set.store(true);
}
std::uint64_t CallsCounted() { return plan.counted; }
// Refers to the live plan: arming again or disarming empties it, so copy what must last.
const std::vector<HostCall>& CallLog() { return plan.log; }
bool FaultDelivered() { return plan.delivered || any_thread_delivered.load(); }
void SkipSyncs(bool skip) { skip_syncs = skip; }
void PretendEffectiveUser(UserId user) {
  pretended_user = user;
  pretending_user = true;
}

#else
namespace {

// The product build: straight through.
template <typename Result, typename Call>
Result Seam(HostCall, Result, Call call, const char* = nullptr, int = -1,
            int = 0) {
  return call();
}

}  // namespace
#endif

namespace {

// Access hands its mode to access(2) untranslated, so the numbers must agree.
static_assert(kMayWrite == W_OK && kMaySearch == X_OK);
static_assert(kStandardOutput == STDOUT_FILENO &&
              kStandardError == STDERR_FILENO);

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISLNK(mode)) return FileKind::kLink;
  return FileKind::kOther;
}

FileFacts FactsOf(const struct stat& info) {
  FileFacts facts;
  facts.kind = KindOf(info.st_mode);
  // Drops the file type and keeps setuid, setgid and sticky: a directory's 041777 becomes 01777.
  facts.permissions = static_cast<std::uint32_t>(info.st_mode & 07777);
  facts.owner = static_cast<UserId>(info.st_uid);
  facts.group = static_cast<GroupId>(info.st_gid);
  facts.size = static_cast<std::uint64_t>(info.st_size);
  facts.identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                static_cast<std::uint64_t>(info.st_ino)};
  facts.modified_seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  facts.modified_nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return facts;
}

// A stat-like call whose record is turned into facts when it succeeds.
template <typename Call>
int StatInto(FileFacts& facts, Call call, const char* path = nullptr,
             int fd = -1) {
  return Seam(
      HostCall::kStat, -1,
      [&] {
        struct stat info;
        const int result = call(info);
        // On failure `facts` keeps what it held, so check the result before reading it.
        if (result == 0) facts = FactsOf(info);
        return result;
      },
      path, fd);
}

}  // namespace

// A signal during a slow open is retried here, but an EINTR injected by the seam is returned, as
// it is raised outside the loop. `mode` counts only when a file is created, and the umask is taken
// off it.
int Open(const char* path, int flags, unsigned mode) {
  return Seam(
      HostCall::kOpen, -1,
      [&] {
        int fd;
        do {
          fd = open(path, flags, static_cast<mode_t>(mode));
        } while (fd < 0 && errno == EINTR);
        return fd;
      },
      path, -1, flags);
}

namespace {

// openat: `name` in the directory open as `dir_fd`; an open kind.
int OpenAt(int dir_fd, const char* name, int flags) {
  return Seam(
      HostCall::kOpen, -1,
      [&] {
        int fd;
        do {
          fd = openat(dir_fd, name, flags);
        } while (fd < 0 && errno == EINTR);
        return fd;
      },
      name, dir_fd, flags);
}

}  // namespace

// O_NONBLOCK keeps the open of a FIFO without a writer from hanging; ClearNonBlocking takes it off
// again. Without `follow_link`, a link as the last part of the path fails with ELOOP.
int OpenToRead(const char* path, bool follow_link) {
  return Open(
      path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow_link ? 0 : O_NOFOLLOW));
}

// `name` is looked up from the open directory, so renaming that directory meanwhile does not lead
// elsewhere. O_NOCTTY keeps a terminal opened here from becoming the process's controlling one.
int OpenToReadAt(int dir_fd, const char* name, bool follow_link) {
  return OpenAt(dir_fd, name,
                O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
                    (follow_link ? 0 : O_NOFOLLOW));
}

// Cuts an existing file to nothing, and each write then goes to its current end. A FIFO nobody
// reads fails with ENXIO instead of waiting.
int OpenWorkFile(const char* path) {
  return Open(path,
              O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW |
                  O_NONBLOCK | O_NOCTTY,
              0666);
}

// Fails with EEXIST when the name is taken, even by a dangling link, so success means this call
// made the file.
int CreateNew(const char* path) {
  return Open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int OpenDirectory(const char* path) {
  return Open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int ClearNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  // F_SETFL replaces the status flags as a set, so the others, such as O_APPEND, are passed back
  // as read.
  return fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Leaves the descriptor's own offset alone, so threads can share one. It may return fewer bytes
// than asked, 0 at the end, and EINTR is left to the caller.
std::ptrdiff_t ReadAt(int fd, void* buffer, size_t size, std::int64_t offset) {
  return Seam(
      HostCall::kRead, std::ptrdiff_t{-1},
      [&] {
        return std::ptrdiff_t{
            pread(fd, buffer, size, static_cast<off_t>(offset))};
      },
      nullptr, fd);
}

// May take fewer bytes than given, and does not retry on EINTR: the caller loops.
std::ptrdiff_t Write(int fd, const void* buffer, size_t size) {
  return Seam(
      HostCall::kWrite, std::ptrdiff_t{-1},
      [&] { return std::ptrdiff_t{write(fd, buffer, size)}; }, nullptr, fd);
}

int Close(int fd) {
  // Lets an owner close a descriptor it may not have, as FileLock::Release does with -1.
  if (fd < 0) return 0;
#ifdef KORVADA_FAULT_SEAM
  RunHook(CallSite{HostCall::kClose, nullptr, fd});
  if (Fails(HostCall::kClose)) {
    // The descriptor is gone all the same, as after a failed close(2).
    const int error_number = errno;
    close(fd);
    errno = error_number;
    return -1;
  }
  const int result = close(fd);
  Returned(HostCall::kClose);
  return result;
#else
  return close(fd);
#endif
}

int Rename(const char* from, const char* to) {
  return Seam(HostCall::kRename, -1, [&] { return rename(from, to); });
}

// Removes only the name: the file's space is freed once its last link, descriptor and mapping are
// gone.
int Unlink(const char* path) {
  return Seam(HostCall::kUnlink, -1, [&] { return unlink(path); });
}

int Sync(int fd) {
  return Seam(HostCall::kSync, -1, [&] {
#ifdef KORVADA_FAULT_SEAM
    // Inside the call, so a skipped sync is still counted and can still be failed.
    if (skip_syncs) return 0;
#endif
    return fsync(fd);
  });
}

Directory::~Directory() {
  if (handle_ != nullptr) closedir(static_cast<DIR*>(handle_));
}

Directory::Directory(Directory&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

Directory& Directory::operator=(Directory&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) closedir(static_cast<DIR*>(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

bool Directory::Open(const char* path) {
  // The old stream goes first, so a failed open leaves the object closed, not on the earlier
  // directory.
  if (handle_ != nullptr) closedir(static_cast<DIR*>(handle_));
  handle_ = Seam(HostCall::kSearch, static_cast<DIR*>(nullptr),
                 [&] { return opendir(path); });
  return handle_ != nullptr;
}

const char* Directory::Next() {
  const dirent* entry =
      Seam(HostCall::kReadDirectory, static_cast<dirent*>(nullptr), [&] {
        // readdir returns null both at the end and on error, and sets errno only on error. Cleared
        // here, an errno of 0 after a null means the end.
        errno = 0;
        return readdir(static_cast<DIR*>(handle_));
      });
  return entry != nullptr ? entry->d_name : nullptr;
}

// The stream still owns it: use it for the calls taking a directory, but don't close it.
int Directory::fd() const { return dirfd(static_cast<DIR*>(handle_)); }

int Stat(const char* path, FileFacts& facts) {
  return StatInto(
      facts, [&](struct stat& info) { return stat(path, &info); }, path);
}

int LinkStat(const char* path, FileFacts& facts) {
  return StatInto(
      facts, [&](struct stat& info) { return lstat(path, &info); }, path);
}

int StatOpen(int fd, FileFacts& facts) {
  return StatInto(
      facts, [&](struct stat& info) { return fstat(fd, &info); }, nullptr, fd);
}

// No terminating zero is written: the result is the length, and one equal to `size` may be a
// target cut short.
std::ptrdiff_t ReadLink(const char* path, char* buffer, size_t size) {
  return Seam(
      HostCall::kLinkRead, std::ptrdiff_t{-1},
      [&] { return std::ptrdiff_t{readlink(path, buffer, size)}; }, path);
}

// Goes around the seam: not counted, never failed by it, and no hook runs.
int StatAt(int dir_fd, const char* name, FileFacts& facts, bool follow_link) {
  struct stat info;
  const int result =
      fstatat(dir_fd, name, &info, follow_link ? 0 : AT_SYMLINK_NOFOLLOW);
  if (result != 0) return result;
#ifdef KORVADA_FAULT_SEAM
  if (S_ISLNK(info.st_mode) && pretended_link_owner >= 0) {
    info.st_uid = static_cast<uid_t>(pretended_link_owner);
  }
#endif
  facts = FactsOf(info);
  return result;
}

int ChangeOwner(int fd, UserId owner, GroupId group) {
  return Seam(
      HostCall::kChangeOwner, -1,
      [&] {
        return fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group));
      },
      nullptr, fd);
}

int ChangeGroup(int fd, GroupId group) {
  return Seam(
      HostCall::kChangeOwner, -1,
      [&] {
        // An owner of -1 leaves the owner as it is, so a user without privileges can give a file
        // to another of their groups.
        return fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(group));
      },
      nullptr, fd);
}

// Set the mode after the owner and group: changing those may clear the setuid and setgid bits.
int ChangeMode(int fd, std::uint32_t permissions) {
  return Seam(
      HostCall::kChangeOwner, -1,
      [&] { return fchmod(fd, static_cast<mode_t>(permissions)); }, nullptr,
      fd);
}

// Judged by the real user and group, not the effective ones EffectiveUser tells of.
int Access(const char* path, int mode) {
  return Seam(HostCall::kAccess, -1, [&] { return access(path, mode); });
}

int AccessAt(int dir_fd, const char* name, int mode) {
  return Seam(HostCall::kAccess, -1,
              [&] { return faccessat(dir_fd, name, mode, 0); });
}

UserId EffectiveUser() {
#ifdef KORVADA_FAULT_SEAM
  if (pretending_user) return pretended_user;
#endif
  return static_cast<UserId>(geteuid());
}

long ProcessId() { return static_cast<long>(getpid()); }

bool ProcessIsGone(long pid) {
  // Signal 0 only checks. EPERM means the process exists under another user, so only ESRCH counts
  // as gone. `pid` must be positive, as 0 and below address groups of processes.
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::int64_t SecondsNow() { return static_cast<std::int64_t>(time(nullptr)); }

bool LocalTime(std::int64_t seconds, std::tm& local) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  return localtime_r(&t, &local) != nullptr;
}

// Call it before other files are opened: with 1 closed, the next file opened could become standard
// output and take in its text. With 0 and 2 closed, the loop fills 0, passes 1 and fills 2.
void ReserveStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: this one, as those below it are open.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

// Fails with EWOULDBLOCK when held. The lock belongs to this open of the file, so a second open in
// the same process is refused too.
int TryLockExclusive(int fd) {
  return Seam(
      HostCall::kLock, -1, [&] { return flock(fd, LOCK_EX | LOCK_NB); },
      nullptr, fd);
}

void Unlock(int fd) { flock(fd, LOCK_UN); }

// Null for an empty file, since mmap refuses a size of 0. The mapping outlives the descriptor, but
// touching a page beyond the end of a file cut meanwhile raises SIGBUS.
const char* MapReadOnly(int fd, size_t size) {
  return Seam(
      HostCall::kMap, static_cast<const char*>(nullptr),
      [&]() -> const char* {
        int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
        flags |= MAP_POPULATE;  // one call maps every page, not a fault each
#endif
        void* base = mmap(nullptr, size, PROT_READ, flags, fd, 0);
        // mmap reports failure with MAP_FAILED, which is not null.
        return base == MAP_FAILED ? nullptr : static_cast<const char*>(base);
      },
      nullptr, fd);
}

void Unmap(const void* base, size_t size) {
  munmap(const_cast<void*>(base), size);
}

bool StartThread(std::thread& thread, std::function<void()> body) {
  return Seam(HostCall::kStartThread, false, [&] {
    // A new thread inherits the mask of the thread that starts it.
    const sigset_t stops = HandledSignalSet();
    sigset_t previous;
    // Blocked before the thread exists, so there is no moment at which it could take one of these
    // signals; they go to threads that leave them open.
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
    bool started = true;
    try {
      // `thread` must not hold a running thread: assigning over a joinable one ends the process.
      thread = std::thread(std::move(body));
    } catch (const std::system_error& error) {
      started = false;
      errno = error.code().value();
    } catch (const std::bad_alloc&) {
      // No room for the thread's state: one that cannot start, like the
      // host's EAGAIN, and never with the stop signals left blocked here.
      started = false;
      errno = ENOMEM;
    }
    // Restoring the mask lets a pending signal's handler run at once, which could overwrite the
    // reason the start failed.
    const int saved = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = saved;
    return started;
  });
}

}  // namespace korvada::host
