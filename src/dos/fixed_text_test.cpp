/*
 * Checks FixedText at its limit of N - 1 characters: a refused assign, append or fill keeps the
 * old text, while a refused format empties it.
 */
#include "dos/fixed_text.h"

#include <gtest/gtest.h>

#include "dos/names.h"

namespace {

TEST(FixedText, RefusesWhatDoesNotFitWhole) {
  FixedText<6> t;
  ASSERT_TRUE(t.assign("ABC"));
  EXPECT_FALSE(t.assign("ABCDEF"));
  EXPECT_STREQ(t.c_str(), "ABC");
  // 3 + 3 characters is one past the capacity of 5, so not even the D goes in.
  EXPECT_FALSE(t.append("DEF"));
  EXPECT_STREQ(t.c_str(), "ABC");
  ASSERT_TRUE(t.append("DE"));
  EXPECT_FALSE(t.append_char('F'));
  EXPECT_STREQ(t.c_str(), "ABCDE");
  EXPECT_FALSE(t.assign_prefix("ABCDEFGH", 6));
  EXPECT_FALSE(t.fill('x', 6));
  EXPECT_STREQ(t.c_str(), "ABCDE");
}

// A command buffer used for a second command must never still hold the
// first when the second does not fit.
TEST(FixedText, FailedFormatLeavesTheTextEmpty) {
  FixedText<16> command;
  ASSERT_TRUE(command.format("LIST %s", "A.TXT"));
  // 5 + 19 characters pass the capacity of 15.
  EXPECT_FALSE(command.format("LIST %s", "A-NAME-TOO-LONG.TXT"));
  EXPECT_TRUE(command.empty());
}

TEST(FixedText, PartsAndPlaces) {
  FixedText<8> t;
  // The literal holds two backslashes, so five characters reach the U.
  ASSERT_TRUE(t.assign_prefix("C:\\\\UTIL", 5));
  EXPECT_STREQ(t.c_str(), "C:\\\\U");
  t.erase_at(2);
  EXPECT_STREQ(t.c_str(), "C:\\U");
  EXPECT_EQ(t[3], 'U');
  ASSERT_TRUE(t.fill('-', 7));
  EXPECT_STREQ(t.c_str(), "-------");
  ASSERT_TRUE(t.assign("a:b~z"));
  upper_case_dos(&t);
  EXPECT_STREQ(t.c_str(), "A:B~Z");
}

}  // namespace
