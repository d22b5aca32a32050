/*
 * Keeps a small fixed table of paths that a signal handler unlinks before the process dies; the
 * atomic flag in each slot tells the handler whether its path counts.
 */
#include "dos/process_signals.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace korvada::dos {

namespace {

constexpr int kSlots = 4;

// Plain buffers, so that the handler needs nothing but unlink.
struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
Slot slots[kSlots];

void RemoveUnfinishedAndDie(int signal_number) {
  for (Slot& slot : slots) {
    if (slot.used.load()) unlink(slot.path);
  }
  signal(signal_number, SIG_DFL);
  // The signal is blocked while its handler runs, so this one stays pending and kills the process
  // once the handler returns.
  raise(signal_number);
}

}  // namespace

void PrepareProcessSignals() {
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = RemoveUnfinishedAndDie;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    sigaction(signal_number, &action, nullptr);
  }
}

bool RegisterUnfinishedFile(const std::string& host_path) {
  if (host_path.size() >= PATH_MAX) return false;
  for (Slot& slot : slots) {
    if (slot.used.load()) continue;
    std::memcpy(slot.path, host_path.c_str(), host_path.size() + 1);
    // Set only after the copy, so that a signal in between never unlinks a half-written path.
    slot.used.store(true);
    return true;
  }
  return false;
}

void UnregisterUnfinishedFile(const std::string& host_path) {
  for (Slot& slot : slots) {
    if (slot.used.load() && host_path == slot.path) slot.used.store(false);
  }
}

}  // namespace korvada::dos
