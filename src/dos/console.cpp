#include "dos/console.h"

#include <unistd.h>

#include <cerrno>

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
  size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t wrote =
        write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;  // nowhere left to report a lost console
    done += static_cast<size_t>(wrote);
  }
  buffer_.clear();
}

void ConsoleWriter::CaptureInto(std::string* sink) {
  Flush();
  sink_ = sink;
  column_ = 1;
}

ConsoleWriter& Console() {
  static ConsoleWriter console;
  return console;
}

}  // namespace korvada::dos
