/*
 * Tests the rule for following symbolic links on stat records built in memory, so it needs neither
 * real links nor other users.
 */
#include "dos/link_rule.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace korvada::dos {
namespace {

struct stat Facts(uid_t owner, mode_t mode) {
  struct stat info {};
  info.st_uid = owner;
  info.st_mode = mode;
  return info;
}

TEST(MayFollowLink, RefusesOnlyAStrangersLinkInASharedDirectory) {
  // Adding 1 and 2 keeps the three ids distinct whoever runs the test.
  const uid_t run = geteuid();
  const uid_t owner = run + 1;     // of the directory
  const uid_t stranger = run + 2;  // neither
  struct Case {
    mode_t directory_mode;
    uid_t link_owner;
    bool followed;
  };
  const Case cases[] = {
      {S_IFDIR | 01777, stranger, false},
      {S_IFDIR | 01773, stranger, false},  // writable by others, sticky
      {S_IFDIR | 01777, run, true},
      {S_IFDIR | 01777, owner, true},
      {S_IFDIR | 00777, stranger, true},  // not sticky
      {S_IFDIR | 01775, stranger, true},  // not writable by others
  };
  // A refusal needs the sticky bit, write permission for others and a link owned by neither party:
  // 01773 grants others write, 01775 does not.
  for (const Case& c : cases) {
    EXPECT_EQ(MayFollowLink(Facts(c.link_owner, S_IFLNK | 0777),
                            Facts(owner, c.directory_mode), run),
              c.followed)
        << std::oct << c.directory_mode << " " << std::dec << c.link_owner;
  }
}

}  // namespace
}  // namespace korvada::dos
