/*
 * Decides whether a link may be followed from the two sets of facts and the process's effective
 * user alone.
 */
#include "dos/link_rule.h"

#include <unistd.h>

namespace korvada::dos {

bool LinkMayBeFollowed(const struct stat& link, const struct stat& directory) {
  const bool shared =
      (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == geteuid() || link.st_uid == directory.st_uid;
}

}  // namespace korvada::dos
