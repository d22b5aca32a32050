#pragma once

#include <mutex>
#include <vector>

#include "dos/dir_search.h"
#include "harvest/file_harvest.h"
#include "host/ordered_pool.h"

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
  struct Read {
    size_t file = 0;  // in files_
    FileHarvest harvest;
  };
  void Run(Read& read);

  const std::vector<dos::ListedFile> files_;
  const HarvestRules rules_;
  std::mutex spare_mutex_;
  std::vector<FileHarvest> spare_;  // handed back, for their room
  // Last: its workers use the rest.
  host::OrderedPool<Read> reads_;
};

}  // namespace korvada
