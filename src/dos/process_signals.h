#pragma once

#include <string>

namespace korvada::dos {

// Sets up the process once at start: a file that grows past the size limit
// fails its write (error 101) instead of killing the process, and a run
// ended by SIGINT, SIGTERM, SIGHUP or SIGPIPE first removes any unfinished
// database before it dies as the signal says.
void PrepareProcessSignals();

// The unfinished files that a signal removes; each registration is undone
// once the file is renamed into place or removed. Returns false when all
// slots are taken, in which case nothing is registered.
bool RegisterUnfinishedFile(const std::string& host_path);
void UnregisterUnfinishedFile(const std::string& host_path);

}  // namespace korvada::dos
