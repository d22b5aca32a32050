// Times the sort, the database writer (fast and slow) and a whole run on
// generated corpora of n and 2n references. A stage that is linear or
// n log n shows a ratio near 2; a quadratic one near 4.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "database/generate_database.h"
#include "dos/console.h"
#include "run/run_driver.h"
#include "sort/sort_keywords.h"
#include "work/file_table.h"
#include "work/run_settings.h"
#include "work/work_memory.h"

namespace fs = std::filesystem;
using namespace korvada;
using namespace korvada::bench;

namespace {

enum class Order { kRandom, kSorted, kReversed, kAllEqual };
const char* OrderName(Order order) {
  switch (order) {
    case Order::kRandom:
      return "random";
    case Order::kSorted:
      return "sorted";
    case Order::kReversed:
      return "reversed";
    case Order::kAllEqual:
      return "all-equal";
  }
  return "?";
}

void WriteLines(const std::string& path,
                const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
}

RunSettings QuietSettings() {
  RunSettings settings;
  settings.QuietMode = true;
  settings.OutputName = "BENCH.FUL";
  return settings;
}

// Four consecutive numbers share a keyword, so i from 0 to 3 gives Q0AAA with last fields 1 to 4.
// With kAllEqual the lines are identical to the byte, which leaves a single distinct key.
std::vector<std::string> ReferenceLines(size_t n, Order order) {
  std::vector<std::string> lines;
  lines.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const unsigned key = order == Order::kAllEqual ? 0u : unsigned(i / 4);
    lines.push_back(Callsign(key) + " :,6 1 " +
                    std::to_string(order == Order::kAllEqual ? 1 : i + 1));
  }
  if (order == Order::kSorted || order == Order::kReversed) {
    // Needed because Callsign puts its fastest-changing digit first: key 10 is Q0BAA and sorts
    // before key 1, Q1AAA.
    std::sort(lines.begin(), lines.end());
  }
  if (order == Order::kReversed) std::reverse(lines.begin(), lines.end());
  if (order == Order::kRandom) {
    // The fixed seed repeats the same shuffle from run to run, so timings stay comparable.
    std::mt19937 random(42);
    std::shuffle(lines.begin(), lines.end(), random);
  }
  return lines;
}

void BenchSort(size_t n) {
  std::printf("\nSortKeywords, median of %d runs\n", kRepeats);
  std::printf("%-10s %12s %12s %8s\n", "order", "n ms", "2n ms", "ratio");
  for (Order order :
       {Order::kRandom, Order::kSorted, Order::kReversed, Order::kAllEqual}) {
    double ms[2];
    for (int k = 0; k < 2; ++k) {
      const std::vector<std::string> lines = ReferenceLines(n << k, order);
      RunSettings settings = QuietSettings();
      // The input is rewritten before each repeat, outside the timed part, so no repeat depends on
      // what the last one left.
      ms[k] = MedianMs([&] { WriteLines("KEYWORDS.TXT", lines); },
                       [&] {
                         // Built inside the timed call, so its construction and release count too,
                         // and no repeat inherits used memory.
                         WorkMemory memory(kBuiltInWorkMemory);
                         SortKeywords(settings, memory);
                       });
    }
    // At n = 100000, pure n log n growth gives 2 * 17.6 / 16.6, a ratio of about 2.12.
    std::printf("%-10s %12.1f %12.1f %8.2f\n", OrderName(order), ms[0], ms[1],
                ms[1] / ms[0]);
  }
}

// A text of `paragraphs` paragraphs of three lines, and one sorted reference
// line per paragraph in the given order of keywords.
void WriteDatabaseInputs(size_t paragraphs, Order order) {
  std::vector<std::string> text;
  std::vector<std::string> references;
  for (size_t p = 1; p <= paragraphs; ++p) {
    // The shared keyword still comes with differing paragraph numbers, so these lines are not
    // duplicates as in ReferenceLines.
    const std::string call =
        order == Order::kAllEqual ? "QSL" : Callsign(unsigned(p));
    text.push_back("Paragraph " + std::to_string(p) + " mentions " + call +
                   " on 20 meters CW and SSB, with more text here");
    text.push_back("and a second line of ordinary bulletin text to copy.");
    text.push_back("");
    references.push_back(call + " :,6 1 " + std::to_string(p));
  }
  // Sorting by keyword takes the references out of text order: with 25 paragraphs, 10 and 20 come
  // first, then 1, 11 and 21.
  std::sort(references.begin(), references.end());
  if (order == Order::kReversed) {
    std::reverse(references.begin(), references.end());
  }
  WriteLines("KORVADA.TXT", text);
  WriteLines("KEYWORDS.SRT", references);
}

void BenchDatabase(size_t n) {
  std::printf(
      "\nGenerateDatabase (one reference per paragraph), median of %d"
      " runs\n",
      kRepeats);
  std::printf("%-10s %-5s %12s %12s %8s\n", "order", "mode", "n ms", "2n ms",
              "ratio");
  FileTable file_table;
  file_table.Add("BENCH\\FILE.TXT");
  // kRandom is left out because WriteDatabaseInputs has no shuffle and would write the sorted
  // order for it.
  for (Order order : {Order::kSorted, Order::kReversed, Order::kAllEqual}) {
    for (bool slow : {false, true}) {
      double ms[2];
      for (int k = 0; k < 2; ++k) {
        // Written once per size and reread by each repeat, which relies on GenerateDatabase
        // leaving both input files in place.
        WriteDatabaseInputs(n << k, order);
        ms[k] = MedianMs([] {},
                         [&] {
                           RunSettings settings = QuietSettings();
                           settings.SlowMode = slow;
                           WorkMemory memory(kBuiltInWorkMemory);
                           GenerateDatabase(settings, file_table, memory);
                         });
      }
      std::printf("%-10s %-5s %12.1f %12.1f %8.2f\n", OrderName(order),
                  slow ? "slow" : "fast", ms[0], ms[1], ms[1] / ms[0]);
    }
  }
}

void BenchWholeRun(size_t n) {
  std::printf("\nWhole run (-q -o -d65535 on 200 files), median of %d runs\n",
              kRepeats);
  std::printf("%-10s %12s %12s %8s\n", "mode", "n ms", "2n ms", "ratio");
  for (bool slow : {false, true}) {
    double ms[2];
    for (int k = 0; k < 2; ++k) {
      // The file count stays at 200 and only the files grow: n = 100000 gives 100 paragraphs in
      // each, 2n gives 200. A tiny n hides growth, as 200 and 400 both give one paragraph per
      // file.
      WriteBulletins(n << k);
      dos::ArgumentList arguments = {"-q", "-o", "-d65535", "B", "RUN.FUL"};
      if (slow) arguments.insert(arguments.begin(), "-s");
      ms[k] = MedianMs([] {},
                       [&] {
                         // A failed run must not be reported as a fast one. Aborting also skips
                         // the cleanup in main, so the scratch directory stays behind.
                         if (RunMain(arguments, kBuiltInWorkMemory) != 0)
                           std::abort();
                       });
    }
    std::printf("%-10s %12.1f %12.1f %8.2f\n", slow ? "slow" : "fast", ms[0],
                ms[1], ms[1] / ms[0]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const fs::path dir =
      fs::temp_directory_path() / ("korvada-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The stages use relative names such as KEYWORDS.TXT and B, so this has to come before them to
  // keep their writes and deletions inside the scratch directory.
  fs::current_path(dir);
  std::printf("n = %zu references\n", n);
  BenchSort(n);
  BenchDatabase(n);
  BenchWholeRun(n);
  // Steps out first, since removing the current directory can fail on some systems and would leave
  // the process without a valid one.
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
