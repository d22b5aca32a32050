#include "dos/link_rule.h"

namespace korvada::dos {

bool MayFollowLink(const struct stat& link, const struct stat& directory,
                   uid_t effective_user) {
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((directory.st_mode & kShared) != kShared) return true;
  return link.st_uid == effective_user || link.st_uid == directory.st_uid;
}

}  // namespace korvada::dos
