#include "host/kept_bytes.h"

namespace korvada::host {

void Assemble(std::string_view buffer, const std::vector<KeptBytes>& kept,
              std::string& out) {
  out.clear();
  size_t from = 0;
  // Kept bytes lie all over the caller's memory: each piece is asked for a
  // few pieces before it is copied, so that its misses overlap.
  constexpr size_t kAhead = 4;
  constexpr size_t kLine = 64;
  constexpr size_t kMostAsked = 512;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i + kAhead < kept.size()) {
      const std::string_view ahead = kept[i + kAhead].bytes;
      for (size_t at = 0; at < ahead.size() && at < kMostAsked; at += kLine) {
        __builtin_prefetch(ahead.data() + at);
      }
    }
    const KeptBytes& piece = kept[i];
    out.append(buffer.substr(from, piece.at - from));
    out.append(piece.bytes);
    from = piece.at;
  }
  out.append(buffer.substr(from));
}

}  // namespace korvada::host
