/*
 * Follows the cursor column through the text, then appends the text to a capture string or to a
 * buffer flushed to standard output when it grows large.
 */
#include "dos/console.h"

#include "host/host_calls.h"
#include "host/write_all.h"

namespace korvada::dos {

namespace {
constexpr size_t kFlushThreshold = 16 * 1024;
constexpr int kScreenWidth = 80;
}  // namespace

ConsoleWriter::~ConsoleWriter() { Flush(); }

void ConsoleWriter::Write(std::string_view text) {
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      column_ = 1;
    } else if (c == '\t') {
      // Tab stops are 1, 9, 17 and so on: column 10 gives 9 / 8 * 8 + 9 = 17, while column 73
      // gives 81, which wraps to 1.
      const int next = (column_ - 1) / 8 * 8 + 9;
      column_ = static_cast<std::uint8_t>(next > kScreenWidth ? 1 : next);
    } else {
      column_ =
          static_cast<std::uint8_t>(column_ == kScreenWidth ? 1 : column_ + 1);
    }
  }
  if (sink_ != nullptr) {
    sink_->append(text);
    return;
  }
  buffer_.append(text);
  if (buffer_.size() >= kFlushThreshold) Flush();
}

void ConsoleWriter::WriteLine(std::string_view text) {
  Write(text);
  Write("\n");
}

void ConsoleWriter::Flush() {
  // A lost console has nowhere left to report to: what fails is dropped.
  host::WriteAll(host::kStandardOutput, buffer_);
  buffer_.clear();
}

void ConsoleWriter::CaptureInto(std::string* sink) {
  // Text buffered earlier still belongs to standard output.
  Flush();
  sink_ = sink;
  column_ = 1;
}

ConsoleWriter& Console() {
  static ConsoleWriter console;
  return console;
}

}  // namespace korvada::dos
