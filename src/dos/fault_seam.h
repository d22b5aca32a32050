#pragma once

#include <cstdint>
#include <vector>

#include "dos/host_calls.h"

namespace korvada::dos::host {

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
};
constexpr int kHostCallKinds = 11;

// From now on, the `nth` (1-based) call whose kind is in `kinds` (a bit per
// HostCall) fails with `error_number`; the calls before and after it pass.
// `nth` 0 fails none and only counts.
void ArmFault(std::uint64_t nth, int error_number, std::uint32_t kinds);
// Every call fails with `error_number` for the kinds in `kinds`, until
// disarmed: for file modes that root would ignore.
void FailAlways(int error_number, std::uint32_t kinds);

// Like ArmFault, but the `nth` call succeeds and `signal_number` is sent
// to the process (any thread that does not block it may take it) just
// before the call is made or just after it returns.
enum class SignalMoment : std::uint8_t { kBeforeCall, kAfterCall };
void ArmSignal(std::uint64_t nth, int signal_number, std::uint32_t kinds,
               SignalMoment moment);

// From now on, the `nth` (1-based) Allocating(where) made on any thread
// but the calling one raises std::bad_alloc: a worker's allocation fails.
// `nth` 0 fails none and only counts.
void ArmAllocationFailure(Allocation where, std::uint64_t nth);
// The Allocating(where) calls counted since it was armed.
std::uint64_t AllocationsCounted();
// True once the armed allocation has failed.
bool AllocationFailed();

// UsableCpus() gives `cpus` from now on (more than the host has, too), so
// that a test takes the paths of that many CPUs; 0 gives the host's again.
void OverrideUsableCpus(int cpus);

// Disarms the fault, signal or allocation failure armed.
void DisarmFault();
// The calls of the armed kinds made since the last ArmFault or ArmSignal.
std::uint64_t CallsCounted();
// Their kinds, in the order they were made.
const std::vector<HostCall>& CallLog();
// True once the armed fault or signal has been delivered.
bool FaultDelivered();

// Makes Sync succeed without syncing, so that a benchmark can time a run
// without the syncs in the same build.
void SkipSyncs(bool skip);

constexpr std::uint32_t KindBit(HostCall call) {
  return std::uint32_t{1} << static_cast<int>(call);
}
// The calls whose failure ends a run: a thread that cannot start only
// leaves its work to fewer threads.
constexpr std::uint32_t kEveryCountedCall =
    ((std::uint32_t{1} << kHostCallKinds) - 1) & ~KindBit(HostCall::kAccess) &
    ~KindBit(HostCall::kStartThread);

}  // namespace korvada::dos::host
