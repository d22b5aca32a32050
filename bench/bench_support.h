#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korvada::bench {

constexpr int kRepeats = 5;

// A callsign-shaped keyword for each number: Q, a digit, three letters.
std::string Callsign(unsigned n);
// The time one call of `run` takes, in milliseconds.
double TimeMs(const std::function<void()>& run);
double Median(std::vector<double> times);
// The median time of `run` over kRepeats runs, each after `setup`.
double MedianMs(const std::function<void()>& setup,
                const std::function<void()>& run);
// Bulletins of 200 files whose paragraphs mention `per_file / 5` calls
// five times each, for a whole run.
void WriteBulletins(size_t references);

}  // namespace korvada::bench
