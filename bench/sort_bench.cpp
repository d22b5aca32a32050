// Times the keyword sort alone on reference files such as a run's
// KEYWORDS.TXT (korvada_keep_work_files leaves one): the keys are inserted
// afresh before each timed WriteSorted, which sorts them and hands back each
// distinct key once. Two builds agree when they print the same hash.
//
//   korvada_sort_bench [--repeats N] FILE...
//
// Per file: keys, distinct keys, a hash of the keys written in order, and the
// medians of the wall and CPU (all threads) milliseconds of the sort.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "sort/sort_keywords.h"
#include "work/work_memory.h"

using namespace korvada;

namespace {

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

void BenchFile(const char* path, int repeats) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(2);
  }
  const std::string text((std::istreambuf_iterator<char>(in)),
                         std::istreambuf_iterator<char>());
  const std::vector<std::string_view> lines = LinesOf(text);
  std::vector<double> walls;
  std::vector<double> cpus;
  size_t distinct = 0;
  std::uint64_t hash = 0;
  for (int r = 0; r < repeats; ++r) {
    WorkMemory memory(std::int64_t{1} << 40);
    SortKeyArray keys(memory, text);
    keys.Reserve(text.size());
    for (std::string_view line : lines) keys.InsertKey(line);
    std::vector<std::string_view> written;
    written.reserve(lines.size());
    const std::clock_t cpu_start = std::clock();
    const auto wall_start = std::chrono::steady_clock::now();
    keys.WriteSorted([&](std::string_view key) { written.push_back(key); });
    const auto wall_stop = std::chrono::steady_clock::now();
    const std::clock_t cpu_stop = std::clock();
    distinct = written.size();
    hash = 14695981039346656037u;  // FNV-1a over the keys and their ends
    for (std::string_view key : written) {
      for (const char c : key) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
      }
      hash = (hash ^ 0x100) * 1099511628211u;
    }
    walls.push_back(
        std::chrono::duration<double, std::milli>(wall_stop - wall_start)
            .count());
    cpus.push_back(1000.0 * static_cast<double>(cpu_stop - cpu_start) /
                   CLOCKS_PER_SEC);
  }
  std::printf(
      "%s keys %zu distinct %zu hash %016llx wall_ms %.3f cpu_ms %.3f\n", path,
      lines.size(), distinct, static_cast<unsigned long long>(hash),
      bench::Median(std::move(walls)), bench::Median(std::move(cpus)));
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = 11;
  int first = 1;
  if (argc > 2 && std::string_view(argv[1]) == "--repeats") {
    repeats = std::atoi(argv[2]);
    first = 3;
  }
  if (first >= argc || repeats < 1) {
    std::fprintf(stderr, "usage: %s [--repeats N] FILE...\n", argv[0]);
    return 2;
  }
  for (int i = first; i < argc; ++i) BenchFile(argv[i], repeats);
  return 0;
}
