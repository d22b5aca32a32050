/*
 * Checks MayFollowLink against a table of directory permissions and link owners, with three
 * distinct user ids so that a match can't be accidental.
 */
#include "host/link_rule.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace korvada::host {
namespace {

FileFacts Facts(FileKind kind, UserId owner, std::uint32_t permissions) {
  FileFacts facts;
  facts.kind = kind;
  facts.owner = owner;
  facts.permissions = permissions;
  return facts;
}

TEST(MayFollowLink, RefusesOnlyAStrangersLinkInASharedDirectory) {
  const UserId run = 1000;
  const UserId owner = run + 1;     // of the directory
  const UserId stranger = run + 2;  // neither
  struct Case {
    std::uint32_t directory_permissions;
    UserId link_owner;
    bool followed;
  };
  // Both the sticky bit (01000) and write for others (0002) must be set for a refusal: 01773 ends
  // in 3, which contains 2, while 01775 ends in 5, which does not, so there even the stranger's
  // link is followed.
  const Case cases[] = {
      {01777, stranger, false},
      {01773, stranger, false},  // writable by others, sticky
      {01777, run, true},
      {01777, owner, true},
      {00777, stranger, true},  // not sticky
      {01775, stranger, true},  // not writable by others
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        MayFollowLink(
            Facts(FileKind::kLink, c.link_owner, 0777),
            Facts(FileKind::kDirectory, owner, c.directory_permissions), run),
        c.followed)
        << std::oct << c.directory_permissions << " " << std::dec
        << c.link_owner;
  }
}

}  // namespace
}  // namespace korvada::host
