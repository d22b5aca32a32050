#include "dos/line_stops.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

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
  // above 127 anywhere in a word of eight or across two.
  const std::string rare("\r\n\x1A\t\0\x1B\x19\xFF\x80", 9);
  std::mt19937 random(3);
  for (int n = 0; n < 20000; ++n) {
    std::string text(random() % 40, 'a');
    for (char& c : text) {
      c = random() % 6 == 0 ? rare[random() % rare.size()]
                            : static_cast<char>('!' + random() % 90);
    }
    const size_t from = text.empty() ? 0 : random() % (text.size() + 1);
    const char* stop =
        FindLineStop(text.data() + from, text.data() + text.size());
    ASSERT_EQ(static_cast<size_t>(stop - text.data()), FirstStop(text, from))
        << ::testing::PrintToString(text) << " from " << from;
  }
}

}  // namespace
}  // namespace korvada::dos
