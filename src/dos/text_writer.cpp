#include "dos/text_writer.h"

#include <cerrno>
#include <exception>

#include "dos/dos_error.h"
#include "dos/file_errors.h"
#include "dos/host_path.h"
#include "dos/unfinished_file.h"
#include "dos/warning.h"
#include "dos/written_files.h"
#include "host/file_facts.h"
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

[[noreturn]] void RaiseWriteError(std::string_view dos_name, int error_number) {
  RaiseRunTimeError(DosError::kDiskWriteError, Operation::kWriting, dos_name,
                    error_number);
}

// Makes a rename in `dir` durable. A failure is a write error: that the new
// name is on disk is not confirmed.
void SyncDirectory(const std::string& dir, std::string_view dos_name) {
  const int fd = host::OpenDirectory(dir.empty() ? "." : dir.c_str());
  if (fd < 0) RaiseWriteError(dos_name, errno);
  const bool synced = host::Sync(fd) == 0;
  const int sync_errno = errno;
  host::Close(fd);  // nothing was written through it
  if (!synced) RaiseWriteError(dos_name, sync_errno);
}

}  // namespace

DosTextWriter::DosTextWriter(std::string_view dos_name, Mode mode,
                             TextWriterOptions options)
    : name_(dos_name),
      mode_(mode),
      flush_size_(mode == Mode::kReplace ? kHiddenBufferSize : kBufferSize),
      follow_(std::move(options.follow)) {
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
    fd_ = host::CreateNew(host_path_.c_str());
    if (fd_ >= 0) host::RegisterUnfinishedFile(host_path_);
  } else {
    OpenWorkFile();
  }
  if (fd_ < 0) RaiseFromErrno(errno, host_path_, Operation::kCreating, name_);
  try {
    if (check.kept_mode >= 0) KeepOwnerAndMode(check);
    buffer_.reserve(flush_size_);
    if (options.write_behind) {
      behind_ = std::make_unique<host::BackgroundWrite>(follow_);
      // Without threads the buffers are written as they fill.
      if (!behind_->Running()) behind_.reset();
    }
  } catch (...) {
    Abandon();  // no destructor runs for a writer not made
    throw;
  }
}

void DosTextWriter::OpenWorkFile() {
  ForgetWrittenFile(name_);
  // What was put at the name since the check is refused, never waited on
  // or written through: a link is not followed, and a FIFO (ENXIO without
  // a reader) or a device is seen on the descriptor before any write.
  // Appended to, a file cut meanwhile gets no hole: the next writes go to
  // its new end, and its size then tells.
  fd_ = host::OpenWorkFile(host_path_.c_str());
  if (fd_ < 0 && (errno == ELOOP || errno == ENXIO)) {
    RaiseRunTimeError(DosError::kAccessDenied, Operation::kCreating, name_,
                      errno);
  }
  if (fd_ < 0) return;
  host::FileFacts facts;
  if (host::StatOpen(fd_, facts) != 0 || !facts.IsRegular()) {
    host::Close(fd_);
    fd_ = -1;
    RaiseRunTimeError(DosError::kAccessDenied, Operation::kCreating, name_);
  }
  host::ClearNonBlocking(fd_);
  identity_ = facts.identity;
}

void DosTextWriter::KeepOwnerAndMode(const CreateCheck& check) {
  // The owner first: a change of owner clears the set-id bits.
  std::vector<std::string_view> lost;
  host::FileFacts facts;
  const host::UserId owner = check.kept_owner;
  const host::GroupId group = check.kept_group;
  if (host::StatOpen(fd_, facts) == 0 &&
      (facts.owner != owner || facts.group != group)) {
    if (host::ChangeOwner(fd_, owner, group) != 0) {
      if (facts.owner != owner) lost.push_back("owner");
      if (facts.group != group && host::ChangeGroup(fd_, group) != 0) {
        lost.push_back("group");
      }
    }
  }
  if (host::ChangeMode(fd_, static_cast<std::uint32_t>(check.kept_mode)) != 0) {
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

DosTextWriter::~DosTextWriter() { Abandon(); }

void DosTextWriter::Abandon() noexcept {
  if (fd_ < 0) return;
  behind_.reset();  // its write must end before the file is closed
  if (mode_ == Mode::kReplace) {
    host::Close(fd_);
    fd_ = -1;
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
  fd_ = -1;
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
  AddLines(lines, /*kept=*/behind_ != nullptr && keeper != nullptr, keeper);
}

void DosTextWriter::AddLines(std::string_view lines, bool kept,
                             const std::shared_ptr<const void>& keeper) {
  const auto add = [&](std::string_view piece) {
    if (!kept) {
      buffer_.append(piece);
    } else if (!piece.empty()) {
      kept_.push_back(host::KeptBytes{buffer_.size(), piece});
      kept_size_ += piece.size();
      if (keepers_.empty() || keepers_.back() != keeper) {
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
  host::FileFacts facts;
  if (synced && host::StatOpen(fd, facts) == 0) {
    closed_version_ = facts.Version();
  }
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

}  // namespace korvada::dos
