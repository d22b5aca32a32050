#pragma once

#include <optional>
#include <string_view>

#include "host/file_identity.h"

namespace korvada {

// Follows a work file as one stage writes it, so that the stage that reads
// it next can take what it needs without looking through it again.
class FileFollower {
 public:
  virtual ~FileFollower() = default;
  // The next bytes written, in the file's order, on the thread that wrote
  // them. Never raises.
  virtual void Written(std::string_view bytes) = 0;
  // The file is complete as `version`; none when that is not known.
  virtual void Closed(const std::optional<host::FileVersion>& version) = 0;
};

}  // namespace korvada
