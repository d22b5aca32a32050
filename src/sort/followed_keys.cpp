/*
 * Turns the pieces of text passed to Written into sort keys with their offsets in the file.
 * Written joins lines split between pieces, AddLines cuts out the keys, and Closed records the
 * version that Take compares. Once Drop clears `plain_`, nothing sets it again and Take returns
 * nothing.
 */
#include "sort/followed_keys.h"

#include <limits>
#include <new>

#include "dos/line_stops.h"
#include "text/short_string.h"
#include "work/work_memory.h"

namespace korvada {

void FollowedKeys::Drop() {
  plain_ = false;
  // Swapping with an empty temporary gives the memory back, which clear() need not do.
  std::vector<KeySlice>().swap(keys_);
  std::string().swap(partial_);
}

void FollowedKeys::AddLines(std::string_view lines, std::uint64_t offset) {
  const char* const begin = lines.data();
  const char* const end = begin + lines.size();
  for (const char* line = begin; line != end;) {
    const char* stop = dos::FindLineStop(line, end);
    const auto length = static_cast<size_t>(stop - line);
    if (end - stop < 2 || stop[0] != '\r' || stop[1] != '\n' ||
        length > static_cast<size_t>(ShortString::kMaxCapacity) ||
        keys_.size() == most_keys_) {
      // `lines` may view `partial_`, which Drop frees, so nothing may read it afterwards.
      Drop();
      return;
    }
    keys_.push_back(KeySliceOf(
        std::string_view(line, length),
        static_cast<std::uint32_t>(offset +
                                   static_cast<size_t>(line - begin))));
    charges_ += KeyNodeBytes(static_cast<std::int64_t>(length));
    line = stop + 2;
  }
}

void FollowedKeys::Written(std::string_view bytes) {
  if (!plain_) return;
  // The offsets of a mapping's text must fit its slices.
  if (bytes.size() >= std::numeric_limits<std::uint32_t>::max() - written_) {
    Drop();
    return;
  }
  try {
    if (keys_.capacity() == 0) keys_.reserve(most_keys_);
    // Pieces end anywhere: a line begun in one is completed by the next.
    const std::uint64_t offset = written_;
    written_ += bytes.size();
    if (!partial_.empty()) {
      const size_t line_end = bytes.find('\n');
      const size_t taken =
          line_end == std::string_view::npos ? bytes.size() : line_end + 1;
      partial_.append(bytes.substr(0, taken));
      bytes.remove_prefix(taken);
      if (line_end == std::string_view::npos) {
        // A plain line has at most 255 + 2 bytes; stopping beyond that keeps `partial_` from
        // growing without end.
        if (partial_.size() > ShortString::kMaxCapacity + 2u) Drop();
        return;
      }
      // "ABC" CR at offset 100, then LF "DE" CR LF at 104: one byte is taken, and the line starts
      // at 104 + 1 - 5 = 100.
      AddLines(partial_, offset + taken - partial_.size());
      if (!plain_) return;
      partial_.clear();
    }
    const size_t last_end = bytes.rfind('\n');
    const size_t whole = last_end == std::string_view::npos ? 0 : last_end + 1;
    AddLines(bytes.substr(0, whole), written_ - bytes.size());
    if (plain_) partial_.assign(bytes.substr(whole));
  } catch (const std::bad_alloc&) {
    Drop();  // only the sort's own look at the file is lost
  }
}

void FollowedKeys::Closed(const std::optional<host::FileVersion>& version) {
  if (!partial_.empty()) Drop();  // the last line has no CR LF
  closed_ = version;
}

std::optional<std::vector<KeySlice>> FollowedKeys::Take(
    const host::FileVersion& opened) {
  if (!plain_ || !closed_ || *closed_ != opened) return std::nullopt;
  // Without this a second Take would pass the test above and return the moved-from vector.
  closed_.reset();
  return std::move(keys_);
}

}  // namespace korvada
