/*
 * Names the work files from the run's prefix, and recognises, locks and erases them by those
 * names. LockNamedFile reports a failure in its result, and LockWorkPlace turns that into a
 * message and the end of the run. The lock is taken on the text file alone.
 */
#include "work/work_files.h"

#include <cerrno>
#include <utility>

#include "dos/create_check.h"
#include "dos/delete_file.h"
#include "dos/dir_search.h"
#include "dos/errno_map.h"
#include "dos/same_file.h"
#include "dos/warning.h"
#include "work/progress.h"

namespace korvada {

namespace {
constexpr size_t kNameWidth = 80;
}  // namespace

std::string WorkFileName(const RunSettings& settings,
                         std::string_view fixed_name) {
  return settings.TempPrefix.str() + std::string(fixed_name);
}

bool FileExists(std::string_view name) {
  dos::DirectorySearch search;
  // Only kNoMoreFiles means absent: any other answer, an error included, gives true. Bytes of the
  // name past the 80th are not looked at.
  return search.FindFirst(name.substr(0, kNameWidth), dos::kAnyEntry) !=
         dos::DosError::kNoMoreFiles;
}

bool NamesAWorkFile(const RunSettings& settings, std::string_view name) {
  for (const std::string_view fixed :
       {kTextFileName, kKeywordFileName, kSortedFileName}) {
    if (dos::NamesSameFile(name, WorkFileName(settings, fixed))) return true;
  }
  return false;
}

std::vector<host::FileIdentity> OwnFiles(const RunSettings& settings) {
  std::vector<host::FileIdentity> own;
  for (const std::string& name :
       {settings.OutputName, WorkFileName(settings, kTextFileName),
        WorkFileName(settings, kKeywordFileName),
        WorkFileName(settings, kSortedFileName)}) {
    // A name without an identity is left out, so a position in the list does not tell which file
    // it is.
    if (const std::optional<host::FileIdentity> file = dos::IdentityOf(name)) {
      own.push_back(*file);
    }
  }
  return own;
}

NamedLock LockNamedFile(std::string_view dos_name) {
  NamedLock named;
  // The check comes first because it yields the host path that the lock is taken on; when it
  // fails, no lock is tried.
  const dos::CreateCheck check =
      dos::CheckCreatable(dos_name, dos::CreateKind::kTruncate);
  if (check.error != dos::DosError::kNone) {
    named.error = check.error;
    named.host_errno = check.host_errno;
    return named;
  }
  using Failure = host::FileLock::Failure;
  const host::FileLock::Outcome outcome = named.lock.Take(check.host_path);
  switch (outcome.failure) {
    case Failure::kNone:
      break;
    case Failure::kOpening:
      // ELOOP, a symbolic link the open would not follow, is set to access denied here instead of
      // going through the general mapping.
      named.error =
          outcome.host_errno == ELOOP
              ? dos::DosError::kAccessDenied
              : dos::DosErrorFromErrno(outcome.host_errno, check.host_path);
      named.host_errno = outcome.host_errno;
      break;
    case Failure::kNotAFile:
    case Failure::kLocking:
      named.error = dos::DosError::kAccessDenied;
      named.host_errno = outcome.host_errno;
      break;
    case Failure::kHeld:
      // The same DOS error as the cases above, so `held_elsewhere` is what tells a lock held by
      // another run from a file that cannot be locked.
      named.error = dos::DosError::kAccessDenied;
      named.held_elsewhere = true;
      named.holder = outcome.holder;
      break;
  }
  return named;
}

host::FileLock LockWorkPlace(const RunSettings& settings) {
  const std::string name = WorkFileName(settings, kTextFileName);
  NamedLock outcome = LockNamedFile(name);
  // Written before the raise below, which ends the run and would by itself report only the denied
  // access. A holder of 0 leaves the process number out.
  if (outcome.held_elsewhere) {
    std::string text = name + " is in use by another run";
    if (outcome.holder != 0) {
      text += " (process " + std::to_string(outcome.holder) + ")";
    }
    dos::WriteErrorLine(text);
  }
  if (outcome.error != dos::DosError::kNone) {
    dos::RaiseRunTimeError(outcome.error, dos::Operation::kCreating, name,
                           outcome.host_errno);
  }
  // A member is not moved implicitly on return, so the move is spelled out to hand the lock to the
  // caller.
  return std::move(outcome.lock);
}

void EraseWorkFiles(const RunSettings& settings) {
  Progress(settings.QuietMode).WriteLine("Erasing temporary files");
  // The text file, whose name LockWorkPlace locks, goes last, after the other two.
  for (const std::string_view fixed :
       {kKeywordFileName, kSortedFileName, kTextFileName}) {
    const std::string name = WorkFileName(settings, fixed);
    // A run stopped early may not have made all three; one that is not there is passed over.
    if (FileExists(name)) dos::DeleteDosFile(name);
  }
}

}  // namespace korvada
