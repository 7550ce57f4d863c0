/*
 * Tests the path split with a table of ordinary and odd paths, then with one whose every part but
 * the drive is too long. A row holds only the expected texts and the wildcard flag. The other has_
 * flags are derived from those texts, so a new row must use "" for a part that is absent.
 */
#include <gtest/gtest.h>

#include <string>

#include "dos/fixed_text.h"
#include "dos/paths.h"

namespace {

struct SplitCase {
  const char* path;
  const char* drive;
  const char* dir;
  const char* name;
  const char* ext;
  bool wildcard;
};

TEST(SplitDosPath, CutsDriveDirNameAndExtension) {
  const SplitCase cases[] = {
      {"C:\\UTIL\\DOCS.ARC", "C:", "\\UTIL\\", "DOCS", ".ARC", false},
      {"DOCS.ARC", "", "", "DOCS", ".ARC", false},
      {"D:", "D:", "", "", "", false},
      {"C:\\", "C:", "\\", "", "", false},
      {"C:SUB\\*.ARC", "C:", "SUB\\", "*", ".ARC", true},
      {"SUB\\", "", "SUB\\", "", "", false},
      {"A.B.C", "", "", "A.B", ".C", false},
      {"VERYLONGNAME.TEXT", "", "", "VERYLONG", ".TEX", false},
      {"C:\\UTIL\\..", "C:", "\\UTIL\\..", "", "", false},
      {"..", "", "..", "", "", false},
      {"C:\\X.Y\\README", "C:", "\\X.Y\\", "README", "", false},
      {"A?.*", "", "", "A?", ".*", true},
      {".PROFILE", "", "", "", ".PRO", false},
      {"1:FOO", "", "", "1:FOO", "", false},
      {"", "", "", "", "", false},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.path);
    DosPathSplit s = split_dos_path(c.path);
    EXPECT_STREQ(s.drive, c.drive);
    EXPECT_STREQ(s.dir, c.dir);
    EXPECT_STREQ(s.name, c.name);
    EXPECT_STREQ(s.ext, c.ext);
    // A part is flagged exactly when its text is non-empty: "D:" sets has_drive and leaves the
    // other three false.
    EXPECT_EQ(s.has_drive, c.drive[0] != '\0');
    EXPECT_EQ(s.has_dir, c.dir[0] != '\0');
    EXPECT_EQ(s.has_name, c.name[0] != '\0');
    EXPECT_EQ(s.has_ext, c.ext[0] != '\0');
    EXPECT_EQ(s.has_wildcard, c.wildcard);
  }
}

TEST(SplitDosPath, OverlongInputIsCutNotOverflowed) {
  std::string dir(200, 'D');
  // With both backslashes the directory is 202 characters, so the size check below holds only
  // while kDosPathMax is at most 203. The split copies into its own arrays, so s outlives this
  // temporary string.
  DosPathSplit s = split_dos_path(("C:\\" + dir + "\\" + std::string(50, 'N') + "." + std::string(50, 'E')).c_str());
  EXPECT_EQ(std::string(s.dir).size(), static_cast<size_t>(kDosPathMax - 1));
  EXPECT_STREQ(s.name, "NNNNNNNN");
  EXPECT_STREQ(s.ext, ".EEE");
}

}  // namespace
