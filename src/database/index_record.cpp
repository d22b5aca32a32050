/*
 * Works out the INDEX record as a task that collects its writes, which Replay later makes on the
 * caller's thread. The constructor starts the task, the future carries its result or exception,
 * and the destructor stops the worker.
 */
#include "database/index_record.h"

namespace korvada {

namespace {

// Where the record is given up.
constexpr size_t kMostDeferredBytes = 4 * 1024 * 1024;

struct TooLarge {};

}  // namespace

void DeferredWrites::Add(bool console, std::string_view text) {
  text_ += text;
  // The limit also keeps every piece's end within 32 bits.
  if (text_.size() > kMostDeferredBytes) throw TooLarge{};
  pieces_.push_back(Piece{static_cast<std::uint32_t>(text_.size()), console});
}

void DeferredWrites::Replay(dos::DosTextWriter& output,
                            const Progress& progress) const {
  std::uint32_t begin = 0;
  for (const Piece& piece : pieces_) {
    // After "AB" and then "C" the ends are 2 and 3, so the second piece starts at 2 and is one
    // byte long.
    const std::string_view text =
        std::string_view(text_).substr(begin, piece.end - begin);
    if (piece.console) {
      progress.Write(text);
    } else {
      output.Write(text);
    }
    begin = piece.end;
  }
}

IndexRecordAhead::IndexRecordAhead(const std::string& sorted_name)
    : work_([sorted_name]() -> std::optional<DeferredWrites> {
        DeferredWrites writes;
        dos::DosTextReader sorted(sorted_name);
        auto database = writes.database();
        try {
          WriteIndexRecord(writes.console(), sorted, database);
        } catch (const TooLarge&) {
          // An empty result makes Replay return false, with nothing written yet to either stream.
          return std::nullopt;
        }
        return writes;
      }),
      record_(work_.get_future()) {
  // Without a thread the record is worked out here, before the load.
  if (worker_.Start(1, [this](int) { work_(); }) == 0) work_();
}

IndexRecordAhead::~IndexRecordAhead() { worker_.Stop(); }

bool IndexRecordAhead::Replay(dos::DosTextWriter& output,
                              const Progress& progress) {
  // Waits for the task and rethrows what it raised; the future gives its result only once.
  const std::optional<DeferredWrites> writes = record_.get();
  if (!writes) return false;
  writes->Replay(output, progress);
  return true;
}

}  // namespace korvada
