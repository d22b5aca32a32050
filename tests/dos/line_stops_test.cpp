#include "dos/line_stops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace korvada::dos {
namespace {

// The first CR, LF or Ctrl-Z, byte by byte.
size_t FirstStop(const std::string& text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n' || text[i] == kCtrlZ) return i;
  }
  return text.size();
}

// Up to `most` bytes, mostly printable, with the stops, a tab, NUL, 0x1B
// and bytes above 127 one in `odds`.
std::string RandomText(std::mt19937& random, unsigned most, unsigned odds) {
  const std::string rare("\r\n\x1A\t\0\x1B\x19\xFF\x80\x8D\x9A", 11);
  std::string text(random() % most, 'a');
  for (char& c : text) {
    c = random() % odds == 0 ? rare[random() % rare.size()]
                             : static_cast<char>('!' + random() % 90);
  }
  return text;
}

TEST(FindLineStop, FindsTheFirstCrLfOrCtrlZFromAnyStart) {
  // The rare bytes anywhere in a word of eight or sixteen, or across two;
  // some texts without a stop. Each way of searching, where it is built.
  using Find = const char* (*)(const char*, const char*);
  std::vector<std::pair<const char*, Find>> ways = {
      {"by words", FindLineStopByWords}, {"chosen", FindLineStop}};
#if defined(__SSE2__)
  ways.emplace_back("by SSE2", FindLineStopBySse2);
#endif
  std::mt19937 random(3);
  for (int n = 0; n < 20000; ++n) {
    const std::string text = RandomText(random, 100, n % 4 == 0 ? 100 : 6);
    const size_t from = text.empty() ? 0 : random() % (text.size() + 1);
    for (const auto& [name, find] : ways) {
      const char* stop = find(text.data() + from, text.data() + text.size());
      ASSERT_EQ(static_cast<size_t>(stop - text.data()), FirstStop(text, from))
          << name << ": " << ::testing::PrintToString(text) << " from " << from;
    }
  }
}

// The stops each way gives, told to stop after `most` of them.
template <typename ForEach>
std::vector<size_t> StopsBy(ForEach for_each, const std::string& text,
                            size_t most) {
  std::vector<size_t> stops;
  for_each(text.data(), text.data() + text.size(), [&](const char* at) {
    stops.push_back(static_cast<size_t>(at - text.data()));
    return stops.size() < most;
  });
  return stops;
}

TEST(ForEachLineStop, GivesEveryStopInOrderUntilToldToStop) {
  // Texts across several 64-byte steps and their tails, the stops and
  // other low bytes anywhere, each way told to stop after none, some or
  // all of the stops.
  std::mt19937 random(7);
  for (int n = 0; n < 20000; ++n) {
    const std::string text = RandomText(random, 300, n % 4 == 0 ? 100 : 8);
    std::vector<size_t> all;
    for (size_t at = FirstStop(text, 0); at != text.size();
         at = FirstStop(text, at + 1)) {
      all.push_back(at);
    }
    const size_t most =
        n % 3 == 0 ? random() % (all.size() + 1) + 1 : std::string::npos;
    const std::vector<size_t> expected(
        all.begin(),
        all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), most)));
    const std::pair<const char*, std::vector<size_t>> ways[] = {
      {"by words",
       StopsBy([](auto... a) { ForEachLineStopByWords(a...); }, text, most)},
      {"chosen", StopsBy([](auto... a) { ForEachLineStop(a...); }, text, most)},
#if defined(__SSE2__)
      {"by SSE2",
       StopsBy([](auto... a) { ForEachLineStopBySse2(a...); }, text, most)},
#endif
    };
    for (const auto& [name, stops] : ways) {
      ASSERT_EQ(stops, expected)
          << name << ": " << ::testing::PrintToString(text) << " up to "
          << most;
    }
  }
}

}  // namespace
}  // namespace korvada::dos
