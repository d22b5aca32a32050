// The host layer reads directories, stats files and reads at offsets with
// the host's own types. On a 32-bit host built without 64-bit offsets and
// time, readdir fails with EOVERFLOW on large file systems and stat fails
// on files dated after 2038, so such a build must not be made at all.
#include <sys/types.h>

#include <ctime>

static_assert(sizeof(off_t) == 8,
              "build with -D_FILE_OFFSET_BITS=64: 32-bit offsets lose files");
static_assert(sizeof(ino_t) == 8,
              "build with -D_FILE_OFFSET_BITS=64: 32-bit inode numbers");
static_assert(sizeof(std::time_t) == 8,
              "build with -D_TIME_BITS=64: a 32-bit time_t ends in 2038");
