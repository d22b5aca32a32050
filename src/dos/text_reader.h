#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dir_search.h"
#include "dos/mapped_lines.h"
#include "host/file_facts.h"
#include "host/file_identity.h"
#include "host/mapped_file.h"
#include "text/short_string.h"

namespace korvada::dos {

// A DOS text file opened for reading. A line ends at CR LF, CR or LF; a
// Ctrl-Z byte or the physical end is the end of the file. Failures end the
// run through the run-time error path. A work file this run wrote (see
// written_files.h) that is not the file written, or not its size, is a
// read error when opened.
class DosTextReader {
 public:
  explicit DosTextReader(std::string_view dos_name);
  // Opens the entry a search listed: by its listed name, in the directory
  // the search held open, never following a link where the listing saw
  // none; messages name it `file.dos_name`. What is opened must be what
  // was listed: a link put there since, or one of `passed_over` (the run's
  // own files, swapped in since), is read as an empty file.
  DosTextReader(const ListedFile& file,
                const std::vector<host::FileIdentity>& passed_over);
  ~DosTextReader();
  DosTextReader(const DosTextReader&) = delete;
  DosTextReader& operator=(const DosTextReader&) = delete;

  // Reads one line into `line`, keeping at most its capacity and skipping
  // the rest of the line. At the end of the file the line is empty.
  void ReadLine(ShortString& line);
  // As ReadLine, but appends at most `capacity` bytes of the line to `text`;
  // returns how many it appended.
  size_t AppendLine(std::string& text, size_t capacity);
  // True when the next byte is Ctrl-Z or there is none.
  bool AtEnd();
  // The offset of the next byte to be read.
  std::uint64_t Offset() const { return buffer_start_ + buffer_pos_; }
  // The size of the file when it was opened.
  std::uint64_t Size() const { return size_; }
  // The file and its version when it was opened.
  const host::FileVersion& Version() const { return version_; }
  // The whole file mapped into memory, if it holds only lines of at most
  // `width` bytes each ended by CR LF; otherwise, or when the host cannot
  // map it, nothing. The reader itself stays where it was.
  std::optional<MappedLines> MapPlainLines(size_t width) const {
    return MappedLines::Map(fd_, size_, width);
  }
  // The whole file mapped into memory, its lines not looked for; nothing
  // when the host cannot map it.
  std::optional<host::MappedFile> MapWhole() const {
    return host::MappedFile::Map(fd_, size_);
  }
  // Goes to `offset` (0 is the start, as when the file is reopened). When
  // the caller knows how many bytes it will read from there, `expected`
  // makes the next read take just those (at most a buffer).
  void SeekTo(std::uint64_t offset, size_t expected = 0);
  // Reads the file, as far as its size when opened, into memory in large
  // reads: every later seek and line is served from there, without a host
  // call. A later growth of the file is not seen.
  void HoldWhole();
  // Makes `text` the file, as far as its size when opened, in large reads,
  // as HoldWhole reads it, but into the caller's memory, with room for
  // `room` bytes more. The bytes `text` held are read over, not zeroed
  // first. The reader itself stays where it was.
  void ReadWholeOver(std::string& text, size_t room);
  // Ends the run with a read error when the file's size is not what it
  // was when opened: cut, a mapping of it read zeros or nothing at all;
  // grown, it is no longer the file that was read.
  void CheckUnchanged() const;
  void Close();
  const std::string& name() const { return name_; }

 private:
  int Peek();
  void Fill();
  // After a successful open: `facts` are the descriptor's.
  void Opened(const host::FileFacts& facts);
  // Reads nothing from now on: the file holds no byte.
  void HoldNothing();
  // Reads the file's first Size() bytes into `into`.
  void ReadWhole(char* into);
  // Refills an exhausted buffer; false at the end of the file.
  bool Refill();

  std::string name_;
  int fd_ = -1;
  // Makes room for `bytes` in the buffer, whose bytes then go.
  void Reserve(size_t bytes);

  std::unique_ptr<char[]> buffer_;  // its first buffer_end_ bytes were read
  size_t capacity_ = 0;
  size_t buffer_end_ = 0;
  size_t buffer_pos_ = 0;
  std::uint64_t buffer_start_ = 0;
  size_t fill_size_;
  bool physical_end_ = false;
  bool held_whole_ = false;
  std::uint64_t size_ = 0;
  host::FileVersion version_;
};

}  // namespace korvada::dos
