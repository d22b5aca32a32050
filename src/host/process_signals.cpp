#include "host/process_signals.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace korvada::host {

namespace {

constexpr int kSlots = 4;
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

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
  raise(signal_number);
}

}  // namespace

sigset_t HandledSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kHandledSignals) {
    sigaddset(&set, signal_number);
  }
  return set;
}

void PrepareProcessSignals() {
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = RemoveUnfinishedAndDie;
  action.sa_mask = HandledSignalSet();  // one handler at a time
  for (const int signal_number : kHandledSignals) {
    sigaction(signal_number, &action, nullptr);
  }
  // A mapped work file cut short by another process: the run dies by the
  // signal, as by the others, without leaving its unfinished database.
  sigaction(SIGBUS, &action, nullptr);
}

bool RegisterUnfinishedFile(const std::string& host_path) {
  if (host_path.size() >= PATH_MAX) return false;
  for (Slot& slot : slots) {
    if (slot.used.load()) continue;
    std::memcpy(slot.path, host_path.c_str(), host_path.size() + 1);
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

HandledSignalsBlocked::HandledSignalsBlocked() {
  const sigset_t handled = HandledSignalSet();
  pthread_sigmask(SIG_BLOCK, &handled, &previous_);
}

HandledSignalsBlocked::~HandledSignalsBlocked() {
  // A signal that waited is delivered here; errno stays as the steps left it.
  const int saved = errno;
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  errno = saved;
}

}  // namespace korvada::host
