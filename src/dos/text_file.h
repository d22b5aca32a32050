#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/create_check.h"
#include "dos/dir_search.h"
#include "dos/mapped_lines.h"
#include "host/background_write.h"
#include "host/file_identity.h"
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
  // After HoldWhole: the bytes held.
  std::string_view Held() const { return {buffer_.get(), buffer_end_}; }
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
  // After a successful open: `info` is the descriptor's.
  void Opened(const struct stat& info);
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

// A DOS text file opened for writing; lines end with CR LF. `kTruncate`
// is a work file's mode: it is appended to, so that a cut by another
// process leaves no hole, and once closed it is noted as written (see
// written_files.h). In `kReplace`
// mode the text goes to a hidden file beside `dos_name` that Close() syncs
// and renames onto it, then syncs the directory, so the old file stays whole
// until the new one is complete and on disk; if the writer is destroyed
// before Close(), the unfinished file is removed. Starting it also removes
// unfinished files of that name left by processes that no longer exist.
class DosTextWriter {
 public:
  enum class Mode { kTruncate, kReplace };

  explicit DosTextWriter(std::string_view dos_name,
                         Mode mode = Mode::kTruncate);
  // Flushes and closes what is still open; never raises.
  ~DosTextWriter();
  DosTextWriter(const DosTextWriter&) = delete;
  DosTextWriter& operator=(const DosTextWriter&) = delete;

  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  // Writes `text`, pieces that Write would take one by one, in one append
  // when no flush falls among them; otherwise writes nothing and returns
  // false, for the caller to write them piece by piece.
  bool WriteAtOnce(std::string_view text) {
    if (Pending() + text.size() >= flush_size_) return false;
    buffer_.append(text);
    return true;
  }
  // The same for `first` and `second` one after the other.
  bool WriteAtOnce(std::string_view first, std::string_view second) {
    if (Pending() + first.size() + second.size() >= flush_size_) return false;
    buffer_.append(first);
    buffer_.append(second);
    return true;
  }
  // Writes whole lines, each ended by CR LF and holding no other CR, as
  // WriteLine would write them one by one: the buffer is flushed at the
  // same points, so a reader of the file sees it grow as before.
  void WriteLines(std::string_view lines);
  // As WriteLines, for bytes the caller keeps unchanged where they are
  // until Close or the writer's end, or, given `keeper`, for as long as it
  // lives: a writer writing behind copies them on its own threads and holds
  // `keeper` until they are written.
  void WriteKeptLines(std::string_view lines,
                      const std::shared_ptr<const void>& keeper = {});
  // From now on full buffers are written on threads of their own while
  // the next ones fill. A failed write then ends the run at a later full
  // buffer or at Close, a few buffers late: for runs that show nothing
  // meanwhile.
  void WriteBehind();
  // From now on each piece of the file is handed to `written` once it is
  // written, in the file's order, on the thread that wrote it: to follow
  // the file without reading it back. Set before WriteBehind; `written`
  // must not raise.
  void FollowWrites(std::function<void(std::string_view)> written) {
    follow_ = std::move(written);
  }
  void Close();
  // After Close: the file as it was closed; nothing if that is not known.
  const std::optional<host::FileVersion>& ClosedVersion() const {
    return closed_version_;
  }

 private:
  // A full buffer: written, or handed to the background write.
  void HandOverBuffer();
  void FlushBuffer();
  // What made the background write fail, raised here.
  [[noreturn]] void RaiseBehindFailure();
  void AddLines(std::string_view lines, bool kept,
                const std::shared_ptr<const void>& keeper = {});
  void DropBuffer();
  // The bytes written since the last flush, kept ones included.
  size_t Pending() const { return buffer_.size() + kept_size_; }
  void RemoveUnfinished();
  // kTruncate: opens the work file at host_path_, refusing what is not a
  // regular file; fd_ stays -1 with errno set when the host refuses.
  void OpenWorkFile();
  // kReplace: gives the new file the old one's mode, owner and group, as
  // far as the process may; one warning says what it could not keep.
  void KeepOwnerAndMode(const CreateCheck& check);

  std::string name_;
  Mode mode_;
  size_t flush_size_;       // the buffer is written once it holds this much
  std::string host_path_;   // where the text goes
  std::string final_path_;  // kReplace: the name it gets when complete
  int fd_ = -1;
  std::string buffer_;
  std::vector<host::KeptBytes> kept_;  // to go among buffer_'s bytes
  size_t kept_size_ = 0;
  std::vector<std::shared_ptr<const void>> keepers_;  // of kept_
  std::function<void(std::string_view)> follow_;      // see FollowWrites
  std::unique_ptr<host::BackgroundWrite> behind_;
  std::optional<host::FileVersion> closed_version_;
  host::FileIdentity identity_;     // kTruncate: the file opened
  std::uint64_t bytes_handed_ = 0;  // to be written, or written
};

// Deletes a file; a failure ends the run with its DOS error.
void DeleteDosFile(std::string_view dos_name);

}  // namespace korvada::dos
