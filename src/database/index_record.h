#pragma once

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/format.h"
#include "database/sorted_line.h"
#include "dos/text_file.h"
#include "host/worker_threads.h"
#include "text/string_ops.h"
#include "work/progress.h"

namespace korvada {

// Writes the INDEX record from KEYWORDS.SRT, read from its start: every
// distinct keyword once, grouped by first character. `Output` writes the
// database, `Console` the progress (DosTextWriter and Progress, or the
// recorders below). `mapped`, when the file holds plain lines, is its
// mapping; without it the file is read line by line.
template <typename Output, typename Console>
void WriteIndexRecord(const Console& progress, dos::DosTextReader& sorted,
                      Output& output,
                      const std::optional<dos::MappedLines>& mapped) {
  const auto first_char = [](std::string_view s) { return s.substr(0, 1); };
  output.WriteLine(kIndexKey);
  progress.Write("INDEX ");
  size_t next = 0;
  ShortString line(ShortString::kMaxCapacity);
  const auto next_keyword = [&]() -> std::optional<std::string_view> {
    if (mapped) {
      if (next == mapped->lines()) return std::nullopt;
      return SortedKeyword(mapped->line(next++));
    }
    if (sorted.AtEnd()) return std::nullopt;
    sorted.ReadLine(line);
    return SortedKeyword(line.view());
  };
  std::string previous;
  bool first = true;
  int column = 0;
  while (const std::optional<std::string_view> next_one = next_keyword()) {
    const std::string_view keyword = *next_one;
    if (!first && keyword == previous) continue;
    if (first || first_char(keyword) != first_char(previous)) {
      output.WriteLine();
      output.Write(first_char(keyword));
      output.Write(kGroupSeparator);
      progress.Write(".");
      column = kGroupIndent;
    }
    if (TrimmedLength(keyword) + column + 1 >= kIndexLineLimit) {
      output.WriteLine();
      output.Write(kContinuationIndent);
      column = kGroupIndent;
    }
    output.Write(keyword);
    output.Write(" ");
    column += static_cast<int>(keyword.size()) + 1;
    previous = keyword;
    first = false;
  }
  output.WriteLine();
}

// Writes to the database and to the console kept in their order, to be
// made later: replayed write by write, the database's buffer is flushed
// at the same points and the console shows the same between them.
class DeferredWrites {
 public:
  // One of the two streams; WriteLine ends a line as that stream does.
  class Stream {
   public:
    Stream(DeferredWrites& writes, bool console)
        : writes_(writes), console_(console) {}
    void Write(std::string_view text) const { writes_.Add(console_, text); }
    void WriteLine(std::string_view text = {}) const {
      Write(text);
      Write(console_ ? "\n" : "\r\n");
    }

   private:
    DeferredWrites& writes_;
    bool console_;
  };

  Stream database() { return Stream(*this, false); }
  Stream console() { return Stream(*this, true); }
  size_t bytes() const { return text_.size(); }
  void Replay(dos::DosTextWriter& output, const Progress& progress) const;

 private:
  struct Piece {
    std::uint32_t end;  // in text_
    bool console;
  };
  void Add(bool console, std::string_view text);

  std::string text_;
  std::vector<Piece> pieces_;
};

// The INDEX record worked out on a thread of its own from a reader of its
// own, while the paragraph store loads the text; KEYWORDS.SRT holds
// nothing else the load needs. A record larger than a few MiB is given up,
// so that little waits in memory, and then written by the caller.
class IndexRecordAhead {
 public:
  explicit IndexRecordAhead(const std::string& sorted_name);
  // Waits for the thread; never raises.
  ~IndexRecordAhead();
  IndexRecordAhead(const IndexRecordAhead&) = delete;
  IndexRecordAhead& operator=(const IndexRecordAhead&) = delete;

  // Makes the record's writes; raises what the thread met. False when it
  // was given up.
  bool Replay(dos::DosTextWriter& output, const Progress& progress);
  // After Replay, even one that gave up: the mapping of KEYWORDS.SRT the
  // record was made from, while it stands for the file opened as
  // `opened`; given once.
  std::optional<dos::MappedLines> TakeMapping(const host::FileVersion& opened);

 private:
  struct Record {
    std::optional<DeferredWrites> writes;  // none when given up
    std::optional<dos::MappedLines> mapped;
    host::FileVersion version;  // of the file mapped
  };
  std::promise<void> mapped_;  // set once the thread has mapped the file
  std::packaged_task<Record()> work_;
  std::future<Record> record_;
  Record taken_;
  // Last: joined before the rest goes.
  host::WorkerThreads worker_{[] {}};
};

}  // namespace korvada
