#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvada::dos {

// The buffered writer behind standard output. It keeps the cursor column of
// an 80-column teletype: "\n" and CR return to column 1, a tab moves to the
// next column 8k + 1, every other byte moves one column right, and past
// column 80 the cursor wraps to column 1. Redirected output keeps the model.
class ConsoleWriter {
 public:
  ConsoleWriter() = default;
  ~ConsoleWriter();
  ConsoleWriter(const ConsoleWriter&) = delete;
  ConsoleWriter& operator=(const ConsoleWriter&) = delete;

  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  // The 1-based cursor column, 1 to 80.
  std::uint8_t Column() const { return column_; }
  void Flush();
  // Sends all output to `sink` instead of standard output (nullptr ends it)
  // and puts the cursor back in column 1.
  void CaptureInto(std::string* sink);

 private:
  std::string buffer_;
  std::string* sink_ = nullptr;
  std::uint8_t column_ = 1;
};

ConsoleWriter& Console();

}  // namespace korvada::dos
