#pragma once

#include <signal.h>

#include <string>

namespace korvada::host {

// Sets up the process once at start: a file that grows past the size limit
// fails its write (error 101) instead of killing the process, a closed pipe
// on standard output fails the console's writes instead of ending the run,
// and a run ended by SIGINT, SIGTERM, SIGHUP, SIGQUIT (or SIGBUS, from a
// mapped file cut short) first removes any unfinished database before it
// dies as the signal says.
void PrepareProcessSignals();

// The unfinished files that a signal removes; each registration is undone
// once the file is renamed into place or removed. Returns false when all
// slots are taken, in which case nothing is registered.
bool RegisterUnfinishedFile(const std::string& host_path);
void UnregisterUnfinishedFile(const std::string& host_path);

// SIGINT, SIGTERM, SIGHUP and SIGQUIT: the signals that remove unfinished
// files, blocked in every thread but the main one.
sigset_t HandledSignalSet();

// While it lives, the signals that remove unfinished files wait: around the
// steps that create a file and register it, or unregister it and rename it,
// so that no signal finds the file on disk but not on the list.
class HandledSignalsBlocked {
 public:
  HandledSignalsBlocked();
  ~HandledSignalsBlocked();
  HandledSignalsBlocked(const HandledSignalsBlocked&) = delete;
  HandledSignalsBlocked& operator=(const HandledSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace korvada::host
