#include "dos/same_file.h"

#include <string>

#include "dos/follow_links.h"
#include "dos/host_path.h"
#include "host/host_calls.h"

namespace korvada::dos {

namespace {

// Where a DOS name lands on the host: the entry itself when it exists,
// otherwise its directory and the name it would be created under.
struct Place {
  bool found = false;
  bool exists = false;
  host::FileIdentity identity;
  std::string new_name;
};

Place PlaceOf(std::string_view dos_name) {
  Place place;
  const HostPath host = ResolveDosPath(dos_name);
  if (host.error != DosError::kNone) return place;
  host::FileFacts facts;
  // A link that leads nowhere creates its file where its chain ends.
  std::string path = host.path;
  if (host::Stat(path.c_str(), facts) == 0) {
    place.exists = true;
  } else if (FollowLinks(path) == LinkWalk::kFollowed &&
             host::Stat(HostDirectoryOf(path).c_str(), facts) == 0) {
    place.new_name = HostBaseNameOf(path);
  } else {
    return place;
  }
  place.found = true;
  place.identity = facts.identity;
  return place;
}

}  // namespace

std::optional<host::FileIdentity> IdentityOf(std::string_view dos_name) {
  const HostPath host = ResolveDosPath(dos_name);
  host::FileFacts facts;
  if (host.error != DosError::kNone ||
      host::Stat(host.path.c_str(), facts) != 0) {
    return std::nullopt;
  }
  return facts.identity;
}

bool NamesSameFile(std::string_view a, std::string_view b) {
  const Place first = PlaceOf(a);
  const Place second = PlaceOf(b);
  if (!first.found || !second.found || first.exists != second.exists) {
    return false;
  }
  return first.identity == second.identity &&
         (first.exists || EqualsIgnoringCase(first.new_name, second.new_name));
}

}  // namespace korvada::dos
