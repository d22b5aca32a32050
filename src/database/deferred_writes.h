#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/text_writer.h"
#include "work/progress.h"

namespace korvada {

// Writes to the database and to the console kept in their order, to be
// made later: replayed write by write, the database's buffer is flushed
// at the same points and the console shows the same between them.
class DeferredWrites {
 public:
  // Raised by a write that would make them hold more than their most.
  struct Full {};

  explicit DeferredWrites(size_t most_bytes) : most_bytes_(most_bytes) {}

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

  size_t most_bytes_;
  std::string text_;
  std::vector<Piece> pieces_;
};

}  // namespace korvada
