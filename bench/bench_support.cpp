/*
 * Supplies the benchmarks with timings and generated input. Each repeat of a median measurement
 * runs an untimed setup, then times one call on the monotonic clock; the middle time is kept, so a
 * single slow call does not move the result. The bulletin writer replaces directory B under the
 * current directory, so callers need to be in a scratch directory first.
 */
#include "bench_support.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace korvada::bench {

std::string Callsign(unsigned n) {
  // The lowest part of n comes first: 27 gives digit 7, then the remaining 2 gives C, A, A, so
  // Q7CAA. Names repeat after 175760 numbers.
  std::string call = "Q";
  call += static_cast<char>('0' + n % 10);
  n /= 10;
  for (int i = 0; i < 3; ++i, n /= 26) call += static_cast<char>('A' + n % 26);
  return call;
}

double TimeMs(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  const auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(stop - start).count();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  // With an even count this is the upper middle; the list must not be empty.
  return times[times.size() / 2];
}

double MedianMs(const std::function<void()>& setup,
                const std::function<void()>& run) {
  std::vector<double> times;
  for (int i = 0; i < kRepeats; ++i) {
    setup();
    times.push_back(TimeMs(run));
  }
  return Median(std::move(times));
}

void WriteBulletins(size_t references) {
  fs::remove_all("B");
  fs::create_directories("B");
  const size_t files = 200;
  const size_t per_file = references / files;
  for (size_t f = 0; f < files; ++f) {
    std::ofstream out("B/F" + std::to_string(f) + ".TXT", std::ios::binary);
    out << "Bulletin " << f << "\r\n";
    for (size_t r = 0; r < per_file; r += 5) {
      const std::string call = Callsign(unsigned(f * per_file + r));
      out << call << " QSL " << call << " and " << Callsign(unsigned(r))
          << " on 14.025\r\n"
          << "QSL via " << Callsign(unsigned(f)) << "\r\n\r\n";
    }
  }
}

}  // namespace korvada::bench
