#include "dos/warning.h"

#include <string>

#include "dos/console.h"
#include "host/host_calls.h"
#include "host/write_all.h"

namespace korvada::dos {

void WriteErrorLine(std::string_view text) {
  Console().Flush();
  std::string line = "korvada: ";
  line.append(text);
  line.push_back('\n');
  // Nowhere is left to report a lost standard error to.
  host::WriteAll(host::kStandardError, line);
}

void WriteWarning(std::string_view text) {
  WriteErrorLine(std::string("warning: ").append(text));
}

}  // namespace korvada::dos
