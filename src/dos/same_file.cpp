#include "dos/same_file.h"

#include <sys/stat.h>

#include <string>

#include "dos/follow_links.h"
#include "dos/host_path.h"

namespace korvada::dos {

namespace {

// Where a DOS name lands on the host: the entry itself when it exists,
// otherwise its directory and the name it would be created under.
struct Place {
  bool found = false;
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string new_name;
};

Place PlaceOf(std::string_view dos_name) {
  Place place;
  const HostPath host = ResolveDosPath(dos_name);
  if (host.error != DosError::kNone) return place;
  struct stat info;
  // A link that leads nowhere creates its file where its chain ends.
  std::string path = host.path;
  if (stat(path.c_str(), &info) == 0) {
    place.exists = true;
  } else if (FollowLinks(path) == LinkWalk::kFollowed &&
             stat(HostDirectoryOf(path).c_str(), &info) == 0) {
    place.new_name = HostBaseNameOf(path);
  } else {
    return place;
  }
  place.found = true;
  place.device = info.st_dev;
  place.inode = info.st_ino;
  return place;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(std::string_view dos_name) {
  const HostPath host = ResolveDosPath(dos_name);
  struct stat info;
  if (host.error != DosError::kNone || stat(host.path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

bool NamesSameFile(std::string_view a, std::string_view b) {
  const Place first = PlaceOf(a);
  const Place second = PlaceOf(b);
  if (!first.found || !second.found || first.exists != second.exists) {
    return false;
  }
  return first.device == second.device && first.inode == second.inode &&
         (first.exists || EqualsIgnoringCase(first.new_name, second.new_name));
}

}  // namespace korvada::dos
