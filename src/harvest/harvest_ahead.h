#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dos/dir_search.h"
#include "harvest/file_harvest.h"
#include "host/worker_threads.h"

namespace korvada {

// Reads the bulletins of one directory ahead on worker threads, a few files
// in front of the one being taken, so that collection's reading and word
// splitting overlap. Only the reading: the caller applies each harvest in
// file order.
class HarvestAhead {
 public:
  HarvestAhead(std::vector<dos::ListedFile> files, HarvestRules rules,
               int threads);
  HarvestAhead(const HarvestAhead&) = delete;
  HarvestAhead& operator=(const HarvestAhead&) = delete;

  // The harvest of files[i] once it is read; when no worker could start,
  // one left to the caller. REQUIRES: i is 0 on the first call and one
  // more on each next.
  FileHarvest Take(size_t i);
  // Hands back a harvest taken, so that a file read later uses its room:
  // a new one for each file cost a page fault for every page of its text.
  void GiveBack(FileHarvest harvest);

 private:
  void RequestStop();
  void Work();

  const std::vector<dos::ListedFile> files_;
  const HarvestRules rules_;
  bool running_ = false;  // some worker started
  // Guards everything below.
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable harvest_done_;
  std::vector<std::optional<FileHarvest>> done_;
  std::vector<FileHarvest> spare_;  // handed back, for their room
  size_t next_ = 0;                 // the next file for a worker
  size_t taken_ = 0;                // the files taken so far
  bool stopping_ = false;
  // Last: stopped and joined before the rest goes.
  host::WorkerThreads workers_{[this] { RequestStop(); }};
};

}  // namespace korvada
