/*
 * Keeps all writes in one string, with a piece marking the end and stream of each, and replays
 * them in order.
 */
#include "database/deferred_writes.h"

namespace korvada {

void DeferredWrites::Add(bool console, std::string_view text) {
  text_ += text;
  // The check follows the append, so a refused write leaves its text but no piece.
  if (text_.size() > most_bytes_) throw Full{};
  pieces_.push_back(Piece{static_cast<std::uint32_t>(text_.size()), console});
}

void DeferredWrites::Replay(dos::DosTextWriter& output,
                            const Progress& progress) const {
  std::uint32_t begin = 0;
  for (const Piece& piece : pieces_) {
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

}  // namespace korvada
