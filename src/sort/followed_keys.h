#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_identity.h"
#include "sort/sort_keywords.h"
#include "work/file_follower.h"
#include "work/work_memory.h"

namespace korvada {

// The sort keys of KEYWORDS.TXT, found as the collection writes it, so that
// the sort need not look for its lines again. They stand for the file only
// as it was closed, and only if it holds the plain lines the sort takes in
// place: each of at most 255 bytes and ended by CR LF, with no other CR,
// LF or Ctrl-Z.
class FollowedKeys : public FileFollower {
 public:
  // Room for the keys that `work_memory` bytes of work memory can charge;
  // more would stop the sort, which then reads the file itself. Pages
  // that stay unused cost nothing.
  explicit FollowedKeys(std::int64_t work_memory)
      : most_keys_(static_cast<size_t>(std::max<std::int64_t>(work_memory, 0) /
                                       kKeyNodeBytes)) {}

  void Written(std::string_view bytes) override;
  void Closed(const std::optional<host::FileVersion>& version) override;

  // The work-memory charges of the keys followed, one KeyNode each.
  std::int64_t charges() const { return charges_; }
  // The keys in the file's order, made by KeySliceOf on the file's bytes,
  // when they stand for the file opened as `opened`; given once.
  std::optional<std::vector<KeySlice>> Take(const host::FileVersion& opened);

 private:
  // Whole lines, at `offset` of the file.
  void AddLines(std::string_view lines, std::uint64_t offset);
  void Drop();

  const size_t most_keys_;
  std::vector<KeySlice> keys_;
  std::string partial_;        // the start of a line written in pieces
  std::uint64_t written_ = 0;  // bytes followed so far
  std::int64_t charges_ = 0;
  bool plain_ = true;
  std::optional<host::FileVersion> closed_;
};

}  // namespace korvada
