#include "dos/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>

#include "dos/create_check.h"
#include "dos/dos_error.h"
#include "dos/errno_map.h"
#include "dos/host_path.h"
#include "dos/line_stops.h"
#include "dos/unfinished_file.h"
#include "dos/warning.h"
#include "dos/written_files.h"
#include "host/host_calls.h"
#include "host/process_signals.h"
#include "host/release_behind.h"
#include "host/write_all.h"

namespace korvada::dos {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// A file written under a hidden name is seen by no reader as it grows:
// larger writes cost fewer calls.
constexpr size_t kHiddenBufferSize = 256 * 1024;
// After a seek only a little is read at first: a slow-mode paragraph is
// short, and most seeks land far from the last one.
constexpr size_t kFirstFillAfterSeek = 4 * 1024;

HostPath ResolveOrRaise(std::string_view dos_name, Operation operation) {
  HostPath host = ResolveDosPath(dos_name);
  if (host.error != DosError::kNone) {
    RaiseRunTimeError(host.error, operation, dos_name, host.host_errno);
  }
  return host;
}

[[noreturn]] void RaiseFromErrno(int error_number, const std::string& host,
                                 Operation operation,
                                 std::string_view dos_name) {
  RaiseRunTimeError(DosErrorFromErrno(error_number, host), operation, dos_name,
                    error_number);
}

[[noreturn]] void RaiseWriteError(std::string_view dos_name, int error_number) {
  RaiseRunTimeError(DosError::kDiskWriteError, Operation::kWriting, dos_name,
                    error_number);
}

// Makes a rename in `dir` durable. A failure is a write error: that the new
// name is on disk is not confirmed.
void SyncDirectory(const std::string& dir, std::string_view dos_name) {
  const int fd = host::Open(dir.empty() ? "." : dir.c_str(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) RaiseWriteError(dos_name, errno);
  const bool synced = host::Sync(fd) == 0;
  const int sync_errno = errno;
  host::Close(fd);  // nothing was written through it
  if (!synced) RaiseWriteError(dos_name, sync_errno);
}

host::FileVersion VersionOf(const struct stat& info) {
  return host::FileVersion{
      host::FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                         static_cast<std::uint64_t>(info.st_ino)},
      static_cast<std::uint64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec),
      static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

}  // namespace

DosTextReader::DosTextReader(std::string_view dos_name)
    : name_(dos_name), fill_size_(kBufferSize) {
  const HostPath host = ResolveOrRaise(dos_name, Operation::kOpening);
  // Only a regular file is a text file: opening a FIFO could block forever
  // and a device might never end. Checked before the open and, against a
  // swap in between, on the descriptor opened without blocking.
  struct stat info;
  if (stat(host.path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    RaiseRunTimeError(DosError::kAccessDenied, Operation::kOpening, name_);
  }
  // A work file of this run must be the file written, as it was written:
  // a link put at its name is not followed.
  const std::optional<WrittenFile> written = WrittenFileNamed(name_);
  fd_ = host::Open(host.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK |
                                          (written ? O_NOFOLLOW : 0));
  if (fd_ < 0 && written && errno == ELOOP) {
    RaiseRunTimeError(DosError::kDiskReadError, Operation::kReading, name_,
                      errno);
  }
  if (fd_ < 0) RaiseFromErrno(errno, host.path, Operation::kOpening, name_);
  if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    host::Close(fd_);
    fd_ = -1;
    RaiseRunTimeError(DosError::kAccessDenied, Operation::kOpening, name_);
  }
  Opened(info);
  if (written &&
      (version_.identity != written->identity || size_ != written->bytes)) {
    // Cut, grown or replaced since it was written.
    host::Close(fd_);
    fd_ = -1;
    RaiseRunTimeError(DosError::kDiskReadError, Operation::kReading, name_);
  }
}

DosTextReader::DosTextReader(const ListedFile& file,
                             const std::vector<host::FileIdentity>& passed_over)
    : name_(file.dos_name), fill_size_(kBufferSize) {
  const int dir_fd = file.directory->fd();
  const char* host_name = file.host_name.c_str();
  // As above, a special file is refused before it is opened; a link where
  // the listing saw none is not the entry listed.
  struct stat info;
  if (host::StatAt(dir_fd, host_name, &info,
                   file.through_link ? 0 : AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(info.st_mode)) {
      HoldNothing();
      return;
    }
    if (!S_ISREG(info.st_mode)) {
      RaiseRunTimeError(DosError::kAccessDenied, Operation::kOpening, name_);
    }
  }
  fd_ = host::OpenAt(dir_fd, host_name,
                     O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
                         (file.through_link ? 0 : O_NOFOLLOW));
  if (fd_ < 0) {
    const int error_number = errno;
    if (error_number == ELOOP && !file.through_link) {
      HoldNothing();
      return;
    }
    RaiseFromErrno(error_number,
                   JoinHostPath(file.directory->host_path(), file.host_name),
                   Operation::kOpening, name_);
  }
  if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    host::Close(fd_);
    fd_ = -1;
    RaiseRunTimeError(DosError::kAccessDenied, Operation::kOpening, name_);
  }
  const host::FileIdentity opened{static_cast<std::uint64_t>(info.st_dev),
                                  static_cast<std::uint64_t>(info.st_ino)};
  if (std::find(passed_over.begin(), passed_over.end(), opened) !=
      passed_over.end()) {
    HoldNothing();
    return;
  }
  Opened(info);
}

void DosTextReader::Opened(const struct stat& info) {
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  size_ = static_cast<std::uint64_t>(info.st_size);
  version_ = VersionOf(info);
}

void DosTextReader::HoldNothing() {
  host::Close(fd_);
  fd_ = -1;
  size_ = 0;
  physical_end_ = true;
  held_whole_ = true;
}

DosTextReader::~DosTextReader() { Close(); }

void DosTextReader::Close() {
  host::Close(fd_);
  fd_ = -1;
}

void DosTextReader::Reserve(size_t bytes) {
  // Not cleared: every byte is read over before it is looked at.
  if (bytes > capacity_) {
    buffer_.reset(new char[bytes]);
    capacity_ = bytes;
  }
}

void DosTextReader::Fill() {
  buffer_start_ += buffer_end_;
  buffer_pos_ = 0;
  buffer_end_ = 0;
  Reserve(fill_size_);
  ssize_t got;
  // Reading at the offset needs no seek of its own after SeekTo.
  do {
    got = host::ReadAt(fd_, buffer_.get(), fill_size_,
                       static_cast<off_t>(buffer_start_));
  } while (got < 0 && errno == EINTR);
  fill_size_ = std::min(fill_size_ * 2, kBufferSize);
  if (got < 0) {
    const int error_number = errno;
    RaiseRunTimeError(DosError::kDiskReadError, Operation::kReading, name_,
                      error_number);
  }
  buffer_end_ = static_cast<size_t>(got);
  if (got == 0) {
    physical_end_ = true;
    // Cut short by another process: what is missing would be lost.
    if (buffer_start_ < size_) {
      RaiseRunTimeError(DosError::kDiskReadError, Operation::kReading, name_);
    }
  }
}

void DosTextReader::ReadWhole(char* into) {
  constexpr size_t kLargestRead = 1024 * 1024;
  const size_t size = static_cast<size_t>(size_);
  for (size_t done = 0; done < size;) {
    const ssize_t got =
        host::ReadAt(fd_, into + done, std::min(kLargestRead, size - done),
                     static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const int error_number = got < 0 ? errno : 0;
      RaiseRunTimeError(DosError::kDiskReadError, Operation::kReading, name_,
                        error_number);
    }
    done += static_cast<size_t>(got);
  }
}

void DosTextReader::HoldWhole() {
  const size_t size = static_cast<size_t>(size_);
  Reserve(size);
  buffer_start_ = 0;
  buffer_pos_ = 0;
  buffer_end_ = 0;
  physical_end_ = true;
  ReadWhole(buffer_.get());
  buffer_end_ = size;
  held_whole_ = true;
}

void DosTextReader::ReadWholeOver(std::string& text, size_t room) {
  const auto size = static_cast<size_t>(size_);
  if (text.capacity() < size + room) {
    text.clear();  // nothing of it is copied to the larger block
    text.reserve(size + room);
  }
  // Only bytes past the old text are zeroed here.
  text.resize(size);
  try {
    ReadWhole(text.data());
  } catch (...) {
    text.clear();
    throw;
  }
}

void DosTextReader::CheckUnchanged() const {
  if (fd_ < 0) return;
  struct stat info;
  if (fstat(fd_, &info) != 0) {
    RaiseRunTimeError(DosError::kDiskReadError, Operation::kReading, name_,
                      errno);
  }
  if (static_cast<std::uint64_t>(info.st_size) != size_) {
    RaiseRunTimeError(DosError::kDiskReadError, Operation::kReading, name_);
  }
}

bool DosTextReader::Refill() {
  if (physical_end_) return false;
  Fill();
  return buffer_end_ != 0;
}

int DosTextReader::Peek() {
  if (buffer_pos_ >= buffer_end_ && !Refill()) return -1;
  return static_cast<unsigned char>(buffer_[buffer_pos_]);
}

bool DosTextReader::AtEnd() {
  const int c = Peek();
  return c < 0 || c == kCtrlZ;
}

void DosTextReader::ReadLine(ShortString& line) {
  std::string& text = line.mutable_str();
  text.clear();
  AppendLine(text, static_cast<size_t>(line.capacity()));
}

size_t DosTextReader::AppendLine(std::string& text, size_t capacity) {
  // Whole runs of line bytes are copied at once: a byte at a time cost a
  // sixth of a whole run.
  size_t kept = 0;
  for (;;) {
    if (buffer_pos_ >= buffer_end_ && !Refill()) return kept;
    const char* run = buffer_.get() + buffer_pos_;
    const char* stop = FindLineStop(run, buffer_.get() + buffer_end_);
    const size_t length = static_cast<size_t>(stop - run);
    const size_t keep = std::min(length, capacity - kept);
    text.append(run, keep);
    kept += keep;
    buffer_pos_ += length;
    if (buffer_pos_ == buffer_end_) continue;  // the line goes on
    const char end = *stop;
    if (end == kCtrlZ) return kept;
    ++buffer_pos_;
    if (end == '\r' && Peek() == '\n') ++buffer_pos_;
    return kept;
  }
}

void DosTextReader::SeekTo(std::uint64_t offset, size_t expected) {
  if (offset >= buffer_start_ && offset <= buffer_start_ + buffer_end_) {
    buffer_pos_ = static_cast<size_t>(offset - buffer_start_);
    return;
  }
  if (held_whole_) {
    buffer_pos_ = buffer_end_;  // past the end of what was read
    return;
  }
  buffer_end_ = 0;
  buffer_pos_ = 0;
  buffer_start_ = offset;
  fill_size_ =
      expected == 0 ? kFirstFillAfterSeek : std::min(expected, kBufferSize);
  physical_end_ = false;
}

DosTextWriter::DosTextWriter(std::string_view dos_name, Mode mode)
    : name_(dos_name),
      mode_(mode),
      flush_size_(mode == Mode::kReplace ? kHiddenBufferSize : kBufferSize) {
  // Fail on the name itself as a plain create would, before any text.
  const CreateCheck check =
      CheckCreatable(dos_name, mode_ == Mode::kReplace ? CreateKind::kReplace
                                                       : CreateKind::kTruncate);
  if (check.error != DosError::kNone) {
    RaiseRunTimeError(check.error, Operation::kCreating, name_,
                      check.host_errno);
  }
  host_path_ = check.host_path;
  if (mode_ == Mode::kReplace) {
    final_path_ = host_path_;
    RemoveStaleUnfinishedFiles(final_path_);
    host_path_ = UnfinishedNameFor(final_path_);
    const host::HandledSignalsBlocked blocked;
    fd_ = host::Open(host_path_.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) host::RegisterUnfinishedFile(host_path_);
  } else {
    OpenWorkFile();
  }
  if (fd_ < 0) RaiseFromErrno(errno, host_path_, Operation::kCreating, name_);
  if (check.kept_mode >= 0) KeepOwnerAndMode(check);
  buffer_.reserve(flush_size_);
}

void DosTextWriter::OpenWorkFile() {
  ForgetWrittenFile(name_);
  // What was put at the name since the check is refused, never waited on
  // or written through: a link is not followed, and a FIFO (ENXIO without
  // a reader) or a device is seen on the descriptor before any write.
  // Appended to, a file cut meanwhile gets no hole: the next writes go to
  // its new end, and its size then tells.
  fd_ = host::Open(host_path_.c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC |
                       O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                   0666);
  if (fd_ < 0 && (errno == ELOOP || errno == ENXIO)) {
    RaiseRunTimeError(DosError::kAccessDenied, Operation::kCreating, name_,
                      errno);
  }
  if (fd_ < 0) return;
  struct stat info;
  if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    host::Close(fd_);
    fd_ = -1;
    RaiseRunTimeError(DosError::kAccessDenied, Operation::kCreating, name_);
  }
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  identity_ = VersionOf(info).identity;
}

void DosTextWriter::KeepOwnerAndMode(const CreateCheck& check) {
  // The owner first: a change of owner clears the set-id bits.
  std::vector<std::string_view> lost;
  struct stat info;
  if (fstat(fd_, &info) == 0 &&
      (info.st_uid != check.kept_owner || info.st_gid != check.kept_group)) {
    if (fchown(fd_, check.kept_owner, check.kept_group) != 0) {
      if (info.st_uid != check.kept_owner) lost.push_back("owner");
      if (info.st_gid != check.kept_group &&
          fchown(fd_, static_cast<uid_t>(-1), check.kept_group) != 0) {
        lost.push_back("group");
      }
    }
  }
  if (fchmod(fd_, static_cast<mode_t>(check.kept_mode)) != 0) {
    lost.insert(lost.begin(), "mode");
  }
  if (lost.empty()) return;
  std::string text = "could not keep the ";
  for (size_t i = 0; i < lost.size(); ++i) {
    if (i > 0) text += i + 1 == lost.size() ? " and " : ", ";
    text += lost[i];
  }
  text += " of ";
  text += name_;
  WriteWarning(text);
}

void DosTextWriter::RemoveUnfinished() {
  host::Unlink(host_path_.c_str());
  host::UnregisterUnfinishedFile(host_path_);
}

DosTextWriter::~DosTextWriter() {
  if (fd_ < 0) return;
  behind_.reset();  // its write must end before the file is closed
  if (mode_ == Mode::kReplace) {
    host::Close(fd_);
    RemoveUnfinished();
    return;
  }
  try {
    FlushBuffer();
  } catch (...) {
    // Already ending the run (an error, or memory that ran out); the first
    // error is the one reported.
  }
  host::Close(fd_);
}

void DosTextWriter::WriteBehind() {
  if (behind_) return;
  behind_ = std::make_unique<host::BackgroundWrite>(follow_);
  // Without threads the buffers are written as they fill, as before.
  if (!behind_->Running()) behind_.reset();
}

void DosTextWriter::DropBuffer() {
  buffer_.clear();
  kept_.clear();
  kept_size_ = 0;
  keepers_.clear();
}

void DosTextWriter::HandOverBuffer() {
  if (!behind_) {
    FlushBuffer();
    return;
  }
  const size_t bytes = Pending();
  if (!behind_->Start(fd_, buffer_, kept_, keepers_)) RaiseBehindFailure();
  bytes_handed_ += bytes;
  kept_size_ = 0;
}

void DosTextWriter::RaiseBehindFailure() {
  DropBuffer();
  // A failed allocation on the writer's threads ends the run here, on the
  // thread that handed the buffer over, as it would have where it was made.
  if (const std::exception_ptr failure = behind_->Failure()) {
    std::rethrow_exception(failure);
  }
  RaiseWriteError(name_, behind_->FailedErrno());
}

void DosTextWriter::FlushBuffer() {
  if (behind_ && !behind_->Wait()) RaiseBehindFailure();
  std::string assembled;
  if (!kept_.empty()) host::Assemble(buffer_, kept_, assembled);
  const std::string_view bytes = kept_.empty() ? buffer_ : assembled;
  const bool written = host::WriteAll(fd_, bytes);
  const int error_number = errno;
  if (written) bytes_handed_ += bytes.size();
  if (written && follow_ && !bytes.empty()) follow_(bytes);
  DropBuffer();
  if (!written) RaiseWriteError(name_, error_number);
}

void DosTextWriter::Write(std::string_view text) {
  buffer_.append(text);
  if (Pending() >= flush_size_) HandOverBuffer();
}

void DosTextWriter::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

namespace {

// The first end at or past `from` of a piece that WriteLine appends on its
// own: a line's text ends before its CR, its line end after the LF.
size_t PieceEndFrom(std::string_view lines, size_t from) {
  for (size_t end = from; end < lines.size(); ++end) {
    if (lines[end] == '\r' || lines[end - 1] == '\n') return end;
  }
  return lines.size();
}

}  // namespace

void DosTextWriter::WriteLines(std::string_view lines) {
  AddLines(lines, /*kept=*/false);
}

void DosTextWriter::WriteKeptLines(std::string_view lines,
                                   const std::shared_ptr<const void>& keeper) {
  AddLines(lines, /*kept=*/behind_ != nullptr, keeper);
}

void DosTextWriter::AddLines(std::string_view lines, bool kept,
                             const std::shared_ptr<const void>& keeper) {
  const auto add = [&](std::string_view piece) {
    if (!kept) {
      buffer_.append(piece);
    } else if (!piece.empty()) {
      kept_.push_back(host::KeptBytes{buffer_.size(), piece});
      kept_size_ += piece.size();
      if (keeper && (keepers_.empty() || keepers_.back() != keeper)) {
        keepers_.push_back(keeper);
      }
    }
  };
  while (Pending() + lines.size() >= flush_size_) {
    const size_t end = PieceEndFrom(lines, flush_size_ - Pending());
    add(lines.substr(0, end));
    HandOverBuffer();
    lines.remove_prefix(end);
  }
  add(lines);
}

void DosTextWriter::Close() {
  if (fd_ < 0) return;
  FlushBuffer();
  const int fd = fd_;
  fd_ = -1;
  // The work files need no sync: a run that fails keeps them only for
  // inspection.
  const bool synced = mode_ != Mode::kReplace || host::Sync(fd) == 0;
  int error_number = synced ? 0 : errno;
  struct stat info;
  if (synced && fstat(fd, &info) == 0) closed_version_ = VersionOf(info);
  const bool closed = host::Close(fd) == 0;
  if (synced && !closed) error_number = errno;
  if (!synced || !closed) {
    if (mode_ == Mode::kReplace) RemoveUnfinished();
    RaiseWriteError(name_, error_number);
  }
  if (mode_ != Mode::kReplace) {
    // Every byte handed over is written: a failed write ended the run.
    NoteWrittenFile(name_, WrittenFile{identity_, bytes_handed_});
    return;
  }
  {
    // Off the signal list first: a signal must never remove the renamed file.
    const host::HandledSignalsBlocked blocked;
    host::UnregisterUnfinishedFile(host_path_);
    // The file replaced is freed behind, not by the rename.
    const int replaced = host::HoldFile(final_path_);
    const bool renamed =
        host::Rename(host_path_.c_str(), final_path_.c_str()) == 0;
    const int error_number = errno;
    host::CloseBehind(replaced);
    if (!renamed) {
      host::Unlink(host_path_.c_str());
      RaiseFromErrno(error_number, final_path_, Operation::kWriting, name_);
    }
  }
  SyncDirectory(HostDirectoryOf(final_path_), name_);
}

void DeleteDosFile(std::string_view dos_name) {
  const HostPath host = ResolveOrRaise(dos_name, Operation::kDeleting);
  const int held =
      host::HoldFile(host.path);  // freed behind, not by the unlink
  const bool deleted = host::Unlink(host.path.c_str()) == 0;
  const int error_number = errno;
  host::CloseBehind(held);
  if (!deleted) {
    RaiseFromErrno(error_number, host.path, Operation::kDeleting, dos_name);
  }
}

}  // namespace korvada::dos
