/*
 * Checks dos_canonical with a table of typed paths and their full forms, then with bad drives and
 * lengths around the limit. The map call sets the directory that relative paths start from, so it
 * precedes the checks that rely on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "dos/fixed_text.h"
#include "dos/paths.h"
#include "dos/test_folder.h"

namespace {

class CanonicalTest : public DosFolderTest {};

TEST_F(CanonicalTest, ResolvesAgainstTheDrivesCurrentDirectory) {
  write(c("util/sub/f"));
  map("util/sub");
  const char* cases[][2] = {
      {"C:", "C:\\UTIL\\SUB"},
      {"", "C:\\UTIL\\SUB"},
      {"C:\\", "C:\\"},
      {"X.ARC", "C:\\UTIL\\SUB\\X.ARC"},
      {"C:x.arc", "C:\\UTIL\\SUB\\X.ARC"},
      {"..\\OTHER", "C:\\UTIL\\OTHER"},
      {"..\\..\\..\\..", "C:\\"},
      {"C:\\..", "C:\\"},
      {"C:\\A\\..\\..\\B", "C:\\B"},
      {"C:\\\\UTIL\\\\\\DOCS\\", "C:\\UTIL\\DOCS"},
      {"C:\\.\\UTIL\\.", "C:\\UTIL"},
      {"C:/util/*.arc", "C:\\UTIL\\*.ARC"},
      {"D:", "D:\\"},
      {"d:sub", "D:\\SUB"},
      {"D:..", "D:\\"},
  };
  for (auto& cs : cases) {
    // Names the failing row by its input.
    SCOPED_TRACE(cs[0]);
    PathText out;
    ASSERT_TRUE(dos_canonical(cs[0], &out));
    EXPECT_STREQ(out.c_str(), cs[1]);
  }
}

TEST_F(CanonicalTest, RefusesInvalidDrivesAndWhatDoesNotFit) {
  PathText out;
  // E is a letter without a drive and fails at the drive lookup; 1 is no letter and fails before
  // it.
  EXPECT_FALSE(dos_canonical("E:\\X", &out));
  EXPECT_FALSE(dos_canonical("1:\\X", &out));
  std::string p76 = "C:\\" + std::string(76, 'A');  // 79 characters: fits
  ASSERT_TRUE(dos_canonical(p76.c_str(), &out));
  EXPECT_EQ(std::string(out.c_str()), p76);
  EXPECT_FALSE(dos_canonical((p76 + "B").c_str(), &out));
  // A relative name that grows past the limit through the current directory:
  // eight folders of eight characters make C:\ and 71 characters.
  std::string deep;
  for (char f = 'a'; f < 'i'; ++f) deep += std::string(8, f) + "/";
  write(c(deep + "x"));
  map(deep);
  // 74 characters, a backslash and four more make 79. A fifth N makes 80, refused by the joined
  // length, as the typed text is short.
  EXPECT_TRUE(dos_canonical("NNNN", &out));
  EXPECT_EQ(std::string(out.c_str()).size(), 79u);
  EXPECT_FALSE(dos_canonical("NNNNN", &out));
}

}  // namespace
