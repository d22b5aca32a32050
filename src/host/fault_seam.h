#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/host_calls.h"

namespace korvada::host {

// The kinds of the calls of host_calls.h. The functions below exist only in
// the fault-seam test build (KORVADA_FAULT_SEAM): they count those calls and
// fail the chosen one, or raise a signal at it. The product has none of them.
enum class HostCall : std::uint8_t {
  kOpen,
  kRead,
  kWrite,
  kClose,
  kRename,
  kUnlink,
  kSync,
  kSearch,
  kReadDirectory,
  kAccess,
  kStartThread,
  kStat,
  kLinkRead,
  kLock,
  kMap,
  kChangeOwner,
};
constexpr int kHostCallKinds = 16;

// From now on, the `nth` (1-based) call whose kind is in `kinds` (a bit per
// HostCall) fails with `error_number`; the calls before and after it pass.
// `nth` 0 fails none and only counts.
void ArmFault(std::uint64_t nth, int error_number, std::uint32_t kinds);
// Every call fails with `error_number` for the kinds in `kinds`, until
// disarmed: for file modes that root would ignore.
void FailAlways(int error_number, std::uint32_t kinds);

// Like ArmFault, but counted on every thread, so that a call made behind
// or ahead on a worker can be the one to fail.
void ArmFaultOnAnyThread(std::uint64_t nth, int error_number,
                         std::uint32_t kinds);
// The calls ArmFaultOnAnyThread counted since it was armed.
std::uint64_t CallsCountedOnAnyThread();

// Like ArmFault, but the `nth` call succeeds and `signal_number` is sent
// to the process (any thread that does not block it may take it) just
// before the call is made or just after it returns.
enum class SignalMoment : std::uint8_t { kBeforeCall, kAfterCall };
void ArmSignal(std::uint64_t nth, int signal_number, std::uint32_t kinds,
               SignalMoment moment);

// From now on StatAt shows `owner` as the owner of every symbolic link,
// as if another user had planted it; -1 shows the real owners again, and
// so does DisarmFault.
void PretendLinkOwner(std::int64_t owner);

// From now on, the `nth` (1-based) Allocating(where) made on any thread
// but the calling one raises std::bad_alloc: a worker's allocation fails.
// `nth` 0 fails none and only counts.
void ArmAllocationFailure(Allocation where, std::uint64_t nth);
// The Allocating(where) calls counted since it was armed.
std::uint64_t AllocationsCounted();
// True once the armed allocation has failed.
bool AllocationFailed();

// Disarms the fault, signal or allocation failure armed, and the call hook.
void DisarmFault();
// The calls of the armed kinds made since the last ArmFault or ArmSignal.
std::uint64_t CallsCounted();
// Their kinds, in the order they were made.
const std::vector<HostCall>& CallLog();
// True once the armed fault or signal has been delivered.
bool FaultDelivered();

// Makes EffectiveUser answer `user` until DisarmFault, so that a link the
// test made counts as another user's.
void PretendEffectiveUser(UserId user);

// A call about to be made, as a hook sees it.
struct CallSite {
  HostCall kind;
  const char* path = nullptr;  // the file it names, if it names one
  int fd = -1;                 // the descriptor it is made on, if any
  int flags = 0;               // an open's flags
};
// From now on `hook` runs just before each call of the kinds in `kinds`,
// on whichever thread makes it, until disarmed: to change the files of a
// run at a chosen moment, as another process could. It may run on several
// threads at once.
void SetCallHook(std::uint32_t kinds,
                 std::function<void(const CallSite&)> hook);

// From now on UsableCpus says `cpus`, whatever the host allows; 0 gives
// the host's figure back. For tests of paths that depend on the CPUs.
void SetUsableCpus(int cpus);

// Makes Sync succeed without syncing, so that a benchmark can time a run
// without the syncs in the same build.
void SkipSyncs(bool skip);

constexpr std::uint32_t KindBit(HostCall call) {
  return std::uint32_t{1} << static_cast<int>(call);
}
// The calls whose failure may end a run: a thread that cannot start only
// leaves its work to fewer threads, a file that cannot be mapped is read
// instead, and an owner or mode not kept is a warning.
constexpr std::uint32_t kEveryCountedCall =
    ((std::uint32_t{1} << kHostCallKinds) - 1) & ~KindBit(HostCall::kAccess) &
    ~KindBit(HostCall::kStartThread) & ~KindBit(HostCall::kMap) &
    ~KindBit(HostCall::kChangeOwner);

}  // namespace korvada::host
