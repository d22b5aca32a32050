#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_error.h"
#include "host/file_identity.h"
#include "host/file_lock.h"
#include "work/run_settings.h"

namespace korvada {

// The fixed names of the work files; each is used with TempPrefix in front.
constexpr std::string_view kTextFileName = "KORVADA.TXT";
constexpr std::string_view kKeywordFileName = "KEYWORDS.TXT";
constexpr std::string_view kSortedFileName = "KEYWORDS.SRT";

// TempPrefix + `fixed_name`, with nothing added between.
std::string WorkFileName(const RunSettings& settings,
                         std::string_view fixed_name);

// True unless a search for `name` (cut to 80) over every kind of entry ends
// with "no more files" (18); any other outcome counts as present.
bool FileExists(std::string_view name);

// True when `name` reaches one of this run's three work files, whatever
// case or path spelling it uses.
bool NamesAWorkFile(const RunSettings& settings, std::string_view name);

// The files of this run that exist now: the output and the work files.
// They are never bulletins, whichever search directory lists them.
std::vector<host::FileIdentity> OwnFiles(const RunSettings& settings);

// A lock on a file named as DOS names it, taken without waiting.
struct NamedLock {
  host::FileLock lock;                         // held when `error` is kNone
  dos::DosError error = dos::DosError::kNone;  // creating it, or 5 when held
  int host_errno = 0;
  bool held_elsewhere = false;  // another process holds the lock
  long holder = 0;              // its process id, 0 when the host can't tell
};
// Locks the file `dos_name`, creating it empty when it does not exist but
// never cutting it. A name the work-file writer would refuse (a link, a
// FIFO, a directory) is refused the same way.
NamedLock LockNamedFile(std::string_view dos_name);

// Takes the lock of this run's work-file place (the KORVADA.TXT file) before
// any work file is created or cut. Held by a live run, it ends this one
// while creating KORVADA.TXT (5), saying so on standard error, before any
// file is changed. Runs with other work places never wait for each other.
host::FileLock LockWorkPlace(const RunSettings& settings);

// Prints "Erasing temporary files" (unless quiet) and deletes KEYWORDS.TXT,
// KEYWORDS.SRT and KORVADA.TXT in that order, skipping those not present.
// A failed deletion ends the run with its DOS error.
void EraseWorkFiles(const RunSettings& settings);

}  // namespace korvada
