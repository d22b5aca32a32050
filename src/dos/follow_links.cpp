#include "dos/follow_links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/host_calls.h"
#include "dos/host_path.h"
#include "dos/link_rule.h"

namespace korvada::dos {

LinkWalk FollowLinks(std::string& host_path) {
  constexpr int kMostLinks = 40;
  for (int followed = 0;; ++followed) {
    struct stat link;
    if (lstat(host_path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      return LinkWalk::kFollowed;
    }
    if (followed == kMostLinks) {
      errno = ELOOP;
      return LinkWalk::kFailed;
    }
    // The directory that holds the link, reached as the host reaches it.
    const std::string holder = HostDirectoryOf(host_path);
    struct stat directory;
    if (stat(holder.c_str(), &directory) != 0) return LinkWalk::kFailed;
    if (!MayFollowLink(link, directory, host::EffectiveUser())) {
      return LinkWalk::kRefused;
    }
    std::string target(static_cast<size_t>(link.st_size) + 1, '\0');
    const ssize_t length =
        readlink(host_path.c_str(), target.data(), target.size());
    if (length < 0) return LinkWalk::kFailed;
    if (static_cast<size_t>(length) >= target.size()) continue;  // it grew
    target.resize(static_cast<size_t>(length));
    if (target.empty()) {
      errno = ENOENT;
      return LinkWalk::kFailed;
    }
    host_path = target[0] == '/' ? target : JoinHostPath(holder, target);
  }
}

}  // namespace korvada::dos
