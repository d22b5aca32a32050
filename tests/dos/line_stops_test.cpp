#include "dos/line_stops.h"

#include <gtest/gtest.h>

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

TEST(FindLineStop, FindsTheFirstCrLfOrCtrlZFromAnyStart) {
  // Mostly printable bytes, with the stops, a tab, NUL, 0x1B and bytes
  // above 127 anywhere in a word of eight or sixteen, or across two; some
  // texts without a stop. Each way of searching, where it is built.
  using Find = const char* (*)(const char*, const char*);
  std::vector<std::pair<const char*, Find>> ways = {
      {"by words", FindLineStopByWords}, {"chosen", FindLineStop}};
#if defined(__SSE2__)
  ways.emplace_back("by SSE2", FindLineStopBySse2);
#endif
  const std::string rare("\r\n\x1A\t\0\x1B\x19\xFF\x80\x8D\x9A", 11);
  std::mt19937 random(3);
  for (int n = 0; n < 20000; ++n) {
    std::string text(random() % 100, 'a');
    const unsigned odds = n % 4 == 0 ? 100 : 6;
    for (char& c : text) {
      c = random() % odds == 0 ? rare[random() % rare.size()]
                               : static_cast<char>('!' + random() % 90);
    }
    const size_t from = text.empty() ? 0 : random() % (text.size() + 1);
    for (const auto& [name, find] : ways) {
      const char* stop = find(text.data() + from, text.data() + text.size());
      ASSERT_EQ(static_cast<size_t>(stop - text.data()), FirstStop(text, from))
          << name << ": " << ::testing::PrintToString(text) << " from " << from;
    }
  }
}

}  // namespace
}  // namespace korvada::dos
