#include "text/string_ops.h"

#include <gtest/gtest.h>

namespace korvada {
namespace {

TEST(ExtractToken, SplitsAtEveryDelimiter) {
  const ShortString src(255, "A,,B");
  ShortString token;
  std::uint8_t pos = 1;
  ExtractToken(token, src, ",", pos);
  EXPECT_EQ(token.view(), "A");
  EXPECT_EQ(pos, 3);
  ExtractToken(token, src, ",", pos);
  EXPECT_EQ(token.view(), "");
  EXPECT_EQ(pos, 4);
  ExtractToken(token, src, ",", pos);
  EXPECT_EQ(token.view(), "B");
  EXPECT_EQ(pos, 0);
}

}  // namespace
}  // namespace korvada
