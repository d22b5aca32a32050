#pragma once

#include <string>

namespace korvada::dos {

enum class LinkWalk {
  kFollowed,  // `host_path` is now where a write through the links lands
  kRefused,   // a link another user planted in a shared directory
  kFailed,    // the chain cannot be followed; errno says why
};

// Follows the symbolic links at `host_path` the way a write through them
// would, up to the host's limit of 40 (then ELOOP), applying
// host::MayFollowLink to each for the run's effective user. A path that is no
// link is left as it is. On kRefused, `host_path` is the link that was refused.
LinkWalk FollowLinks(std::string& host_path);

}  // namespace korvada::dos
