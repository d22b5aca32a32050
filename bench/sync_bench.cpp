// Times a whole run with the database's syncs and without them, in the same
// build and the same process, taking turns so that both see the same disk.
// The figures are only meaningful with TMPDIR on a real disk: on a memory
// file system a sync costs nothing.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "host/fault_seam.h"
#include "run/run_driver.h"
#include "work/work_memory.h"

namespace fs = std::filesystem;
using namespace korvada;
using namespace korvada::bench;

namespace {

constexpr int kTurns = 9;

void BenchSyncs(size_t references) {
  WriteBulletins(references);
  const dos::ArgumentList arguments = {"-q", "-o", "-d65535", "B", "RUN.FUL"};
  auto run = [&] {
    if (RunMain(arguments, kBuiltInWorkMemory) != 0) std::abort();
  };
  run();  // warm the cache for both
  std::vector<double> synced;
  std::vector<double> unsynced;
  for (int turn = 0; turn < kTurns; ++turn) {
    host::SkipSyncs(false);
    synced.push_back(TimeMs(run));
    host::SkipSyncs(true);
    unsynced.push_back(TimeMs(run));
  }
  host::SkipSyncs(false);
  const double with = Median(synced);
  const double without = Median(unsynced);
  std::printf("%10zu %10.1f %12.1f %10.2f %12ju\n", references, with, without,
              with / without,
              static_cast<std::uintmax_t>(fs::file_size("RUN.FUL")));
}

}  // namespace

int main(int argc, char** argv) {
  const size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const fs::path dir = fs::temp_directory_path() /
                       ("korvada-sync-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  std::printf("Whole run (-q -o -d65535 on 200 files) in %s, median of %d\n",
              dir.c_str(), kTurns);
  std::printf("%10s %10s %12s %10s %12s\n", "references", "synced ms",
              "unsynced ms", "ratio", "bytes");
  for (const size_t references : {n / 50, n, 2 * n}) BenchSyncs(references);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
