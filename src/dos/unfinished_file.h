#pragma once

#include <string>

namespace korvada::dos {

// An unfinished file is written beside the file it will replace, under the
// hidden name ".NAME.PID.N.new": NAME is the final host base name, PID this
// process and N a counter, so no directory search sees it and each run's
// names are its own.
std::string UnfinishedNameFor(const std::string& final_path);

// Removes the unfinished files for `final_path` that a process which no
// longer exists left behind (one killed by SIGKILL, say), also those of an
// earlier process that had this one's id. Files of a live process, those
// this one has named, and every other name are kept. Best effort: a file
// that cannot be removed stays.
void RemoveStaleUnfinishedFiles(const std::string& final_path);

}  // namespace korvada::dos
