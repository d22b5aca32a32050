#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace korvada::dos {

// DOS error and run-time error numbers that the program raises or tests;
// kNone is success. A number outside the list still reports as itself.
enum class DosError : int {
  kNone = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidDrive = 15,
  kNoMoreFiles = 18,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kHeapOverflow = 203,
};

constexpr int Code(DosError e) { return static_cast<int>(e); }

// What the failing operation was doing; named in the error report.
enum class Operation {
  kOpening,
  kCreating,
  kReading,
  kWriting,
  kDeleting,
  kSearching,
  kAllocating,
};

// The one way a failed file operation or allocation ends the run. It is
// caught once, in main, which prints FormatRunTimeReport and exits with
// `code()` as the status.
class RunTimeError : public std::exception {
 public:
  // `host_errno` is the errno of the host call that failed, 0 when none did
  // (a refused name, a full work memory).
  RunTimeError(DosError error, Operation operation, std::string name,
               int host_errno = 0);
  DosError error() const { return error_; }
  // The error number, as reported and as the exit status.
  int code() const { return Code(error_); }
  Operation operation() const { return operation_; }
  const std::string& name() const { return name_; }
  int host_errno() const { return host_errno_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  DosError error_;
  Operation operation_;
  std::string name_;
  int host_errno_;
  std::string message_;
};

[[noreturn]] void RaiseRunTimeError(DosError error, Operation operation,
                                    std::string_view name, int host_errno = 0);

// The interpretation of an error number; "Unknown error" for any other.
std::string_view ErrorText(DosError error);
std::string_view OperationWord(Operation operation);
// The five report lines, each ended by "\n".
std::string FormatRunTimeReport(const RunTimeError& error);
// The report as one line for logs, after "korvada: ": "error N (TEXT)
// while OPERATION NAME", and ": " with the host's own message when a host
// call failed.
std::string FormatRunTimeLogLine(const RunTimeError& error);

}  // namespace korvada::dos
