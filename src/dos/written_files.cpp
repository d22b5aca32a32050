/*
 * Holds, behind one mutex, what was last written under each DOS name: writers forget a name and
 * later note it, and readers get a copy.
 */
#include "dos/written_files.h"

#include <map>
#include <mutex>
#include <string>

namespace korvada::dos {

namespace {

// Readers open work files on worker threads too.
std::mutex mutex;
bool active = false;                                      // under mutex
std::map<std::string, WrittenFile, std::less<>> written;  // under mutex

}  // namespace

WrittenFilesScope::WrittenFilesScope() {
  const std::lock_guard<std::mutex> lock(mutex);
  written.clear();
  active = true;
}

WrittenFilesScope::~WrittenFilesScope() {
  const std::lock_guard<std::mutex> lock(mutex);
  // Scopes must not nest: an inner one's end would empty the map and stop the noting for the outer
  // one.
  written.clear();
  active = false;
}

void ForgetWrittenFile(std::string_view dos_name) {
  const std::lock_guard<std::mutex> lock(mutex);
  if (const auto found = written.find(dos_name); found != written.end()) {
    written.erase(found);
  }
}

void NoteWrittenFile(std::string_view dos_name, const WrittenFile& file) {
  const std::lock_guard<std::mutex> lock(mutex);
  // Outside a scope the map thus stays empty, and each lookup gives nullopt.
  if (active) written.insert_or_assign(std::string(dos_name), file);
}

std::optional<WrittenFile> WrittenFileNamed(std::string_view dos_name) {
  const std::lock_guard<std::mutex> lock(mutex);
  const auto found = written.find(dos_name);
  if (found == written.end()) return std::nullopt;
  return found->second;
}

}  // namespace korvada::dos
