#pragma once

#include <cstdint>

namespace korvada::dos::host {

// Only in the fault-seam test build (KORVADA_FAULT_SEAM): counts the calls
// of host_calls.h and fails the chosen one. The product has none of this.
enum class HostCall : std::uint8_t {
  kOpen,
  kRead,
  kWrite,
  kClose,
  kRename,
  kUnlink,
  kSync,
  kSearch,
  kAccess,
};
constexpr int kHostCallKinds = 9;

// From now on, the `nth` (1-based) call whose kind is in `kinds` (a bit per
// HostCall) fails with `error_number`; the calls before and after it pass.
// `nth` 0 fails none and only counts.
void ArmFault(std::uint64_t nth, int error_number, std::uint32_t kinds);
// Every call fails with `error_number` for the kinds in `kinds`, until
// disarmed: for file modes that root would ignore.
void FailAlways(int error_number, std::uint32_t kinds);
void DisarmFault();
// The calls of the armed kinds made since the last ArmFault.
std::uint64_t CallsCounted();
// True once the armed fault has been delivered.
bool FaultDelivered();

constexpr std::uint32_t KindBit(HostCall call) {
  return std::uint32_t{1} << static_cast<int>(call);
}
constexpr std::uint32_t kEveryCountedCall =
    ((std::uint32_t{1} << kHostCallKinds) - 1) & ~KindBit(HostCall::kAccess);

}  // namespace korvada::dos::host
