#include "dos/text_reader.h"

#include <algorithm>
#include <cerrno>

#include "dos/dos_error.h"
#include "dos/file_errors.h"
#include "dos/line_stops.h"
#include "dos/written_files.h"
#include "host/host_calls.h"

namespace korvada::dos {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// After a seek only a little is read at first: a slow-mode paragraph is
// short, and most seeks land far from the last one.
constexpr size_t kFirstFillAfterSeek = 4 * 1024;

}  // namespace

DosTextReader::DosTextReader(std::string_view dos_name)
    : name_(dos_name), fill_size_(kBufferSize) {
  const HostPath host = ResolveOrRaise(dos_name, Operation::kOpening);
  // Only a regular file is a text file: opening a FIFO could block forever
  // and a device might never end. Checked before the open and, against a
  // swap in between, on the descriptor opened without blocking.
  host::FileFacts facts;
  if (host::Stat(host.path.c_str(), facts) == 0 && !facts.IsRegular()) {
    RaiseRunTimeError(DosError::kAccessDenied, Operation::kOpening, name_);
  }
  // A work file of this run must be the file written, as it was written:
  // a link put at its name is not followed.
  const std::optional<WrittenFile> written = WrittenFileNamed(name_);
  fd_ = host::OpenToRead(host.path.c_str(), /*follow_link=*/!written);
  if (fd_ < 0 && written && errno == ELOOP) {
    RaiseRunTimeError(DosError::kDiskReadError, Operation::kReading, name_,
                      errno);
  }
  if (fd_ < 0) RaiseFromErrno(errno, host.path, Operation::kOpening, name_);
  if (host::StatOpen(fd_, facts) != 0 || !facts.IsRegular()) {
    host::Close(fd_);
    fd_ = -1;
    RaiseRunTimeError(DosError::kAccessDenied, Operation::kOpening, name_);
  }
  Opened(facts);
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
  host::FileFacts facts;
  if (host::StatAt(dir_fd, host_name, facts, file.through_link) == 0) {
    if (facts.IsLink()) {
      HoldNothing();
      return;
    }
    if (!facts.IsRegular()) {
      RaiseRunTimeError(DosError::kAccessDenied, Operation::kOpening, name_);
    }
  }
  fd_ = host::OpenToReadAt(dir_fd, host_name, file.through_link);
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
  if (host::StatOpen(fd_, facts) != 0 || !facts.IsRegular()) {
    host::Close(fd_);
    fd_ = -1;
    RaiseRunTimeError(DosError::kAccessDenied, Operation::kOpening, name_);
  }
  if (std::find(passed_over.begin(), passed_over.end(), facts.identity) !=
      passed_over.end()) {
    HoldNothing();
    return;
  }
  Opened(facts);
}

void DosTextReader::Opened(const host::FileFacts& facts) {
  host::ClearNonBlocking(fd_);
  size_ = facts.size;
  version_ = facts.Version();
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
  std::ptrdiff_t got;
  // Reading at the offset needs no seek of its own after SeekTo.
  do {
    got = host::ReadAt(fd_, buffer_.get(), fill_size_,
                       static_cast<std::int64_t>(buffer_start_));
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
    const std::ptrdiff_t got =
        host::ReadAt(fd_, into + done, std::min(kLargestRead, size - done),
                     static_cast<std::int64_t>(done));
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
  host::FileFacts facts;
  if (host::StatOpen(fd_, facts) != 0) {
    RaiseRunTimeError(DosError::kDiskReadError, Operation::kReading, name_,
                      errno);
  }
  if (facts.size != size_) {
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

}  // namespace korvada::dos
