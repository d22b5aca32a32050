#pragma once

#include <string_view>

namespace korvada::dos {

// Deletes a file; a failure ends the run with its DOS error. The file's
// pages are freed behind (see release_behind.h), not by the unlink.
void DeleteDosFile(std::string_view dos_name);

}  // namespace korvada::dos
