#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/file_identity.h"

namespace korvada::dos {

// A work file as this run wrote it: the file its writer opened and how
// many bytes it wrote there.
struct WrittenFile {
  host::FileIdentity identity;
  std::uint64_t bytes = 0;
};

// While it lives (a run's rebuild), each work file closed by its writer
// is noted under the DOS name it was written by, and a reader that opens
// that name must find that very file of that size. Another process may
// write the directory meanwhile: a file cut, grown or put in its place is
// then a read error, never a wrong database. Outside a scope nothing is
// noted and nothing checked.
class WrittenFilesScope {
 public:
  WrittenFilesScope();
  ~WrittenFilesScope();
  WrittenFilesScope(const WrittenFilesScope&) = delete;
  WrittenFilesScope& operator=(const WrittenFilesScope&) = delete;
};

// A writer of `dos_name` starts: what an earlier one wrote is gone.
void ForgetWrittenFile(std::string_view dos_name);
// The writer of `dos_name` closed it complete, as `file`.
void NoteWrittenFile(std::string_view dos_name, const WrittenFile& file);
// How this run wrote `dos_name`; nothing when it did not, or outside a
// scope. Safe on any thread.
std::optional<WrittenFile> WrittenFileNamed(std::string_view dos_name);

}  // namespace korvada::dos
