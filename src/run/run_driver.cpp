/*
 * Compares the output's stamp with those of the source files and, when a rebuild is due, runs the
 * collection, the sort and the database writer in that order. RunProgram holds the lock and the
 * work memory around Rebuild and returns a status for the ends it handles. RunMain wraps it, so
 * that run-time errors and failed allocations become a report and a status too.
 */
#include "run/run_driver.h"

#include <new>
#include <string>
#include <vector>

#include "database/generate_database.h"
#include "dos/console.h"
#include "dos/dir_search.h"
#include "dos/dos_error.h"
#include "dos/warning.h"
#include "dos/written_files.h"
#include "harvest/collect_files.h"
#include "host/release_behind.h"
#include "run/command_line.h"
#include "run/output_check.h"
#include "sort/followed_keys.h"
#include "sort/sort_keywords.h"
#include "work/file_table.h"
#include "work/memory_guard.h"
#include "work/progress.h"
#include "work/search_dir.h"
#include "work/stops.h"
#include "work/text_layout.h"
#include "work/work_files.h"
#include "work/work_memory.h"

namespace korvada {

namespace {

constexpr std::string_view kBanner =
    "KORVADA - DX bulletin callsign database builder\n"
    "Version 1.1 [2 Nov 1991]\n"
    "Bug reports and ideas welcome.\n";

void Rebuild(RunSettings& settings, WorkMemory& memory) {
  // Each stage reads a work file only as the stage before it wrote it.
  const dos::WrittenFilesScope written;
  // These outlive all three stages: the collection is handed them first, then the sort gets the
  // keys and the database writer the file table and layout.
  FileTable file_table;
  TextLayout layout;
  FollowedKeys keys(memory.capacity());
  CollectFiles(settings, file_table, memory, &layout, &keys);
  SortKeywords(settings, memory, &keys);
  GenerateDatabase(settings, file_table, memory, &layout);
  // An exception from a stage skips this; for TooManyFilesStop, TooManyFiles erases the work files
  // instead.
  EraseWorkFiles(settings);
}

}  // namespace

bool OutputIsCurrent(const RunSettings& settings) {
  dos::DirectorySearch search;
  if (search.FindFirst(settings.OutputName, dos::kOrdinaryFilesOnly) !=
      dos::DosError::kNone) {
    return false;
  }
  // Copied now, because the same search object is reused for the directories below.
  const std::uint32_t output_stamp = search.entry().stamp;
  const std::vector<host::FileIdentity> own = OwnFiles(settings);
  std::vector<const std::string*> missing;
  for (const std::string& dir : settings.SearchDirs) {
    dos::DosError found = FindFirstInSearchDir(search, dir);
    if (found == dos::DosError::kPathNotFound) missing.push_back(&dir);
    // Any result but kNone ends the directory, so an empty or missing one does not make the output
    // stale.
    for (; found == dos::DosError::kNone; found = search.FindNext()) {
      if (IsOwnFile(search.entry(), own)) continue;
      // One later file settles it: with an output stamp of 500, a file at 500 passes and one at
      // 501 returns false.
      if (search.entry().stamp > output_stamp) return false;
    }
  }
  // A rebuild searches every directory again and warns there.
  if (!settings.ForceRebuild) {
    for (const std::string* dir : missing) WarnSearchDirMissing(*dir);
  }
  return true;
}

int RunProgram(const dos::ArgumentList& arguments,
               std::int64_t work_memory_bytes) {
  RunSettings settings;
  try {
    settings = ParseCommandLine(arguments);
  } catch (const ProgramExit& exit) {
    // Help, version and usage errors all end here, before the banner and before any file is looked
    // at.
    return exit.status;
  }
  const Progress progress(settings.QuietMode);
  progress.Write(kBanner);
  RequireASearchDir(settings.SearchDirs);
  const bool current = OutputIsCurrent(settings);
  if (!current || settings.ForceRebuild) {
    CheckOutputBeforeRebuild(settings);
    // Held until the work files are erased, or the run ends.
    host::FileLock lock = LockWorkPlace(settings);
    WorkMemory memory(work_memory_bytes);
    try {
      Rebuild(settings, memory);
    } catch (const TooManyFilesStop&) {
      // The call finishes before `memory` and `lock` are destroyed, so the work files are erased
      // while the lock object still exists.
      return TooManyFiles(settings);
    }
    lock.ReleaseBehind();  // the work files are erased
    progress.WriteLine("Now run TORBELL.EXE to generate an index file");
  } else {
    progress.WriteLine("Existing File " + settings.OutputName +
                       " younger than all other specified files");
  }
  progress.WriteLine("Program terminated normally.");
  return 0;
}

namespace {

// The report on the console, and its line on standard error for the logs.
int Report(const dos::RunTimeError& error) {
  dos::Console().Write(dos::FormatRunTimeReport(error));
  dos::WriteErrorLine(dos::FormatRunTimeLogLine(error));
  return error.code();
}

}  // namespace

int RunMain(const dos::ArgumentList& arguments,
            std::int64_t work_memory_bytes) {
  int status;
  try {
    status = RunProgram(arguments, work_memory_bytes);
  } catch (const dos::RunTimeError& error) {
    status = Report(error);
  } catch (const std::bad_alloc&) {
    // Given the form of a heap overflow, so that a failed host allocation ends with the same
    // report, log line and error status as other run-time errors.
    status =
        Report(dos::RunTimeError(dos::DosError::kHeapOverflow,
                                 dos::Operation::kAllocating, "host memory"));
  }
  dos::Console().Flush();
  // After the flush, so that the closing messages or the report do not wait for large files to be
  // let go.
  host::WaitForReleases();
  return status;
}

}  // namespace korvada
