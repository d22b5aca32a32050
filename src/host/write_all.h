#pragma once

#include <string_view>

namespace korvada::host {

// Writes every byte of `bytes` to `fd`, retrying after signals and short
// writes. False when the host refuses more (errno tells why).
bool WriteAll(int fd, std::string_view bytes);

}  // namespace korvada::host
