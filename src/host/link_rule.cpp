/*
 * Judges a link from facts already gathered, making no host call itself.
 */
#include "host/link_rule.h"

namespace korvada::host {

bool MayFollowLink(const FileFacts& link, const FileFacts& directory,
                   UserId effective_user) {
  constexpr std::uint32_t kShared = kSticky | kOthersMayWrite;
  // With only one of the two bits set, a link of any owner passes.
  if ((directory.permissions & kShared) != kShared) return true;
  return link.owner == effective_user || link.owner == directory.owner;
}

}  // namespace korvada::host
