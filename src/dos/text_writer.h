#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/create_check.h"
#include "host/background_write.h"
#include "host/file_identity.h"
#include "host/kept_bytes.h"

namespace korvada::dos {

// How a text writer writes, fixed when it is made.
struct TextWriterOptions {
  // Full buffers are written on threads of their own while the next ones
  // fill. A failed write then ends the run at a later full buffer or at
  // Close, a few buffers late: for runs that show nothing meanwhile.
  bool write_behind = false;
  // Given, each piece of the file is handed to it once it is written, in
  // the file's order, on the thread that wrote it: to follow the file
  // without reading it back. It must not raise.
  std::function<void(std::string_view)> follow;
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

  explicit DosTextWriter(std::string_view dos_name, Mode mode = Mode::kTruncate,
                         TextWriterOptions options = {});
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
  // As WriteLines, for bytes that `keeper` holds unchanged where they are
  // for as long as it lives: a writer writing behind copies them on its
  // own threads and holds `keeper` until they are written. Without a
  // keeper they are copied at once.
  void WriteKeptLines(std::string_view lines,
                      const std::shared_ptr<const void>& keeper);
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
  // What the writer still holds open goes, as when it is destroyed.
  void Abandon() noexcept;

  std::string name_;
  Mode mode_;
  size_t flush_size_;       // the buffer is written once it holds this much
  std::string host_path_;   // where the text goes
  std::string final_path_;  // kReplace: the name it gets when complete
  int fd_ = -1;
  std::string buffer_;
  std::vector<host::KeptBytes> kept_;  // to go among buffer_'s bytes
  size_t kept_size_ = 0;
  std::vector<std::shared_ptr<const void>> keepers_;    // of kept_
  const std::function<void(std::string_view)> follow_;  // see the options
  std::unique_ptr<host::BackgroundWrite> behind_;
  std::optional<host::FileVersion> closed_version_;
  host::FileIdentity identity_;     // kTruncate: the file opened
  std::uint64_t bytes_handed_ = 0;  // to be written, or written
};

}  // namespace korvada::dos
