/*
 * Walks a chain of symbolic links one at a time, rewriting the caller's path at each step until it
 * names something that is not a link. Each link is checked against the directory holding it before
 * its target is read.
 */
#include "dos/follow_links.h"

#include <cerrno>

#include "dos/host_path.h"
#include "host/host_calls.h"
#include "host/link_rule.h"

namespace korvada::dos {

LinkWalk FollowLinks(std::string& host_path) {
  constexpr int kMostLinks = 40;
  for (int followed = 0;; ++followed) {
    host::FileFacts link;
    // A path that cannot be looked at ends the walk too: a dangling link yields its missing
    // target.
    if (host::LinkStat(host_path.c_str(), link) != 0 || !link.IsLink()) {
      return LinkWalk::kFollowed;
    }
    // Tested only once another link is found, so a chain of exactly 40 passes.
    if (followed == kMostLinks) {
      errno = ELOOP;
      return LinkWalk::kFailed;
    }
    // The directory that holds the link, reached as the host reaches it.
    const std::string holder = HostDirectoryOf(host_path);
    host::FileFacts directory;
    if (host::Stat(holder.c_str(), directory) != 0) return LinkWalk::kFailed;
    if (!host::MayFollowLink(link, directory, host::EffectiveUser())) {
      return LinkWalk::kRefused;
    }
    // The spare byte shows truncation: a result that fills the buffer may be cut, so the link is
    // looked at again, which uses up one of the 40 steps.
    std::string target(static_cast<size_t>(link.size) + 1, '\0');
    const std::ptrdiff_t length =
        host::ReadLink(host_path.c_str(), target.data(), target.size());
    if (length < 0) return LinkWalk::kFailed;
    if (static_cast<size_t>(length) >= target.size()) continue;  // it grew
    target.resize(static_cast<size_t>(length));
    if (target.empty()) {
      errno = ENOENT;
      return LinkWalk::kFailed;
    }
    // A relative target counts from the link's own directory: `a/b` pointing to `c` becomes `a/c`.
    host_path = target[0] == '/' ? target : JoinHostPath(holder, target);
  }
}

}  // namespace korvada::dos
