/*
 * Carries a failed operation from the place it is raised to the text shown for it.
 * RaiseRunTimeError throws a RunTimeError holding the error number, the operation, the name and
 * the host errno, and the two formatters turn such an object into a report of several lines or a
 * single log line. Both take their wording from ErrorText and OperationWord, so the two texts
 * agree on number, meaning and operation.
 */
#include "dos/dos_error.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace korvada::dos {

namespace {

struct ErrorEntry {
  int code;
  std::string_view text;
};

// ErrorText searches this from the top and takes the first row that fits, so the order does not
// matter while no code appears twice. Codes without a row, such as 18, get the fallback text.
constexpr ErrorEntry kErrorTexts[] = {
    {1, "Invalid function number"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {210, "Object not initialized"},
};

}  // namespace

RunTimeError::RunTimeError(DosError error, Operation operation,
                           std::string name, int host_errno)
    : error_(error),
      operation_(operation),
      name_(std::move(name)),
      host_errno_(host_errno) {
  // Built once here, because what() may not throw and returns a pointer into this string, which
  // has to live as long as the exception. kFileNotFound, kOpening and the name A.TXT give "Error 2
  // while opening A.TXT".
  message_ = "Error ";
  message_.append(std::to_string(code()));
  message_.append(" while ");
  message_.append(OperationWord(operation_));
  message_.append(" ");
  message_.append(name_);
}

void RaiseRunTimeError(DosError error, Operation operation,
                       std::string_view name, int host_errno) {
  throw RunTimeError(error, operation, std::string(name), host_errno);
}

std::string_view ErrorText(DosError error) {
  for (const ErrorEntry& entry : kErrorTexts) {
    if (entry.code == Code(error)) return entry.text;
  }
  return "Unknown error";
}

std::string_view OperationWord(Operation operation) {
  switch (operation) {
    case Operation::kOpening:
      return "opening";
    case Operation::kCreating:
      return "creating";
    case Operation::kReading:
      return "reading";
    case Operation::kWriting:
      return "writing";
    case Operation::kDeleting:
      return "deleting";
    case Operation::kSearching:
      return "searching";
    case Operation::kAllocating:
      return "allocating";
  }
  // Reached only by a value outside the enumeration, as each named operation returns above.
  return "using";
}

std::string FormatRunTimeReport(const RunTimeError& error) {
  // The segment:offset pair only tells the operations apart.
  char location[16];
  // kOpening, value 0, gives 0001:0010 and kAllocating, value 6, gives 0001:0070; these nine
  // characters and the terminator fit the array.
  std::snprintf(location, sizeof location, "%04X:%04X", 1u,
                0x10u * (static_cast<unsigned>(error.operation()) + 1u));
  std::string report = "\n";
  report += "The program ended in an error.\n";
  report += "Reported by the KORVADA run-time error handler.\n";
  report += "Error ";
  report += std::to_string(error.code());
  report += ": ";
  report += ErrorText(error.error());
  report += "\n";
  report += "While ";
  report += OperationWord(error.operation());
  report += " ";
  report += error.name();
  report += " (at ";
  report += location;
  report += ")\n";
  return report;
}

std::string FormatRunTimeLogLine(const RunTimeError& error) {
  std::string line = "error ";
  line += std::to_string(error.code());
  line += " (";
  line += ErrorText(error.error());
  line += ") while ";
  line += OperationWord(error.operation());
  line += " ";
  line += error.name();
  // For 0, strerror would still return a text, one that does not describe a failure, so the suffix
  // is left out.
  if (error.host_errno() != 0) {
    line += ": ";
    line += std::strerror(error.host_errno());
  }
  return line;
}

}  // namespace korvada::dos
