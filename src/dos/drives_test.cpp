/*
 * Exercises the drive map and the translation of paths in both directions on folders created for
 * the test. A test sets a map through the fixture, dos_set_drives or the environment, then
 * compares the current drive, the current directories and the translated paths. The expected
 * values have C at the c folder below root and D at the d folder. The drive table is process-wide,
 * so a map stays in force until another is accepted.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "dos/drives.h"
#include "dos/fixed_text.h"
#include "dos/paths.h"
#include "dos/test_folder.h"

namespace {

class DrivesTest : public DosFolderTest {
 protected:
  // "<invalid>" keeps a refused drive apart from the empty string of a drive at its root.
  std::string dir(int drive) {
    PathText buf;
    return dos_current_dir(drive, &buf) ? buf.c_str() : "<invalid>";
  }
};

TEST_F(DrivesTest, TheDriveHoldingTheWorkingDirectoryHasIt) {
  write(c("Util/Long Folder/x"));
  map("Util/Long Folder");
  EXPECT_EQ(dos_current_drive(), 2);
  // "Long Folder" has a space and more than eight characters, so its DOS name is an alias: six
  // letters, then ~1.
  EXPECT_EQ(dir(2), "UTIL\\LONGFO~1");
  EXPECT_EQ(dir(3), "");
  EXPECT_TRUE(dos_drive_valid(2));
  EXPECT_TRUE(dos_drive_valid(3));
  EXPECT_FALSE(dos_drive_valid(0));
  // 26 is the first number past Z; together with -1 it checks both ends of the range before the
  // table is indexed.
  EXPECT_FALSE(dos_drive_valid(26));
  EXPECT_FALSE(dos_drive_valid(-1));
  EXPECT_EQ(dir(0), "<invalid>");
}

TEST_F(DrivesTest, TheDeepestMappingWinsAndEmptyCwdMeansRoots) {
  std::filesystem::create_directories(c("inner/deeper"));
  // C and E both hold the working directory, and E wins by its longer root. Its trailing slash
  // also checks that roots are normalised.
  std::string map = "C=" + root + "/c;E=" + root + "/c/inner/";
  std::string error;
  ASSERT_TRUE(dos_set_drives(map.c_str(), c("inner/deeper").c_str(), &error)) << error;
  EXPECT_EQ(dos_current_drive(), 4);
  EXPECT_EQ(dir(4), "DEEPER");
  EXPECT_EQ(dir(2), "");
  // The new map starts with empty current directories, so DEEPER is gone from E and the current
  // drive falls back to C.
  ASSERT_TRUE(dos_set_drives(map.c_str(), "", &error)) << error;
  EXPECT_EQ(dos_current_drive(), 2);
  EXPECT_EQ(dir(4), "");
  // Without C, the lowest mapped letter becomes current.
  ASSERT_TRUE(dos_set_drives(("E=" + root).c_str(), "", &error)) << error;
  EXPECT_EQ(dos_current_drive(), 4);
  EXPECT_FALSE(dos_drive_valid(2));
}

TEST_F(DrivesTest, MalformedMapsAndOutsideCwdAreRefusedWithAMessage) {
  // "" and ";" hold no entry, "C=" is too short, "CC=/" and "C:/" lack the = in second place, and
  // the last one maps C twice.
  const char* bad[] = {"", ";", "C", "C=", "C=relative", "CC=/", "1=/", "C:/", "C=/;C=/tmp"};
  for (const char* m : bad) {
    std::string error;
    EXPECT_FALSE(dos_set_drives(m, "", &error)) << m;
    EXPECT_NE(error.find("MIVO_DRIVES"), std::string::npos) << m << ": " << error;
  }
  std::string error;
  EXPECT_FALSE(dos_set_drives(("C=" + root + "/c").c_str(), (root + "/d").c_str(), &error));
  EXPECT_NE(error.find(root + "/d"), std::string::npos) << error;
  // A refused map leaves the drives as they were.
  EXPECT_TRUE(dos_drive_valid(3));
  // A lower-case letter is accepted, and the empty entries after it are skipped.
  EXPECT_TRUE(dos_set_drives(("c=" + root + "/c;;").c_str(), "", &error)) << error;
}

TEST_F(DrivesTest, InitReadsTheEnvironmentAndTheWorkingDirectory) {
  write(c("work/x"));
  // chdir changes the whole process, so the old folder is kept and restored at the end for the
  // tests that follow.
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(chdir(c("work").c_str()), 0);
  std::string error;
  setenv("MIVO_DRIVES", ("D=" + root + "/c").c_str(), 1);
  EXPECT_TRUE(dos_init_drives(&error)) << error;
  EXPECT_EQ(dos_current_drive(), 3);
  EXPECT_EQ(dir(3), "WORK");
  unsetenv("MIVO_DRIVES");
  EXPECT_TRUE(dos_init_drives(&error)) << error;  // C=/ by default
  EXPECT_EQ(dos_current_drive(), 2);
  // With C at "/", the DOS path depends on where the test folder lies, so the expected text comes
  // from dos_from_host_path.
  PathText expected;
  EXPECT_TRUE(dos_from_host_path(c("work").c_str(), &expected));
  EXPECT_EQ("C:\\" + dir(2), expected.c_str());
  // The working directory is still below c, which no drive holds under this map.
  setenv("MIVO_DRIVES", ("C=" + root + "/d").c_str(), 1);
  EXPECT_FALSE(dos_init_drives(&error));
  unsetenv("MIVO_DRIVES");
  ASSERT_EQ(chdir(old_cwd), 0);
}

TEST_F(DrivesTest, HostPathsThroughTheEightDotThreeMapping) {
  write(c("Util/Long File Name.text"));
  write(c("Util/readme.TXT"));
  write(c("file"));
  // An existing entry comes back in its host spelling, as readme.TXT does. A missing last part is
  // given in lower case, so NEW.ARC becomes new.arc.
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"C:\\", root + "/c"},
      {"C:\\UTIL\\LONGFI~1.TEX", c("Util/Long File Name.text")},
      {"c:\\util\\readme.txt", c("Util/readme.TXT")},
      {"C:\\UTIL\\NEW.ARC", c("Util/new.arc")},
      {"C:\\UTIL\\..\\UTIL\\.\\NEW", c("Util/new")},
      {"D:\\X", root + "/d/x"},
  };
  for (const Case& cs : cases) {
    std::string host;
    EXPECT_TRUE(dos_host_path(cs.dos, &host)) << cs.dos;
    EXPECT_EQ(host, cs.host) << cs.dos;
  }
  // A missing folder, a file used as a folder, a space, a wildcard, an unmapped drive, and an
  // alias that no entry has.
  const char* refused[] = {"C:\\NOFOLDER\\X", "C:\\FILE\\X", "C:\\UTIL\\BAD NAME", "C:\\UTIL\\*.ARC", "E:\\X",
                           "C:\\UTIL\\LONGFI~9.TEX\\X"};
  for (const char* r : refused) {
    std::string host;
    EXPECT_FALSE(dos_host_path(r, &host)) << r;
  }
}

// Two folders whose names upper-case alike: the first in byte order bears
// the name, the other its alias, both ways and for a missing last part.
TEST_F(DrivesTest, FoldersAlikeButForCaseKeepTheirOwnNamesBothWays) {
  // "U" sorts before "u" in bytes, so SUB keeps its name and Sub becomes SUB~1.
  write(c("SUB/one"));
  write(c("Sub/two"));
  struct Case {
    std::string host;
    const char* dos;
  } cases[] = {
      {c("SUB/one"), "C:\\SUB\\ONE"}, {c("Sub/two"), "C:\\SUB~1\\TWO"}, {c("SUB/new"), "C:\\SUB\\NEW"},
      {c("Sub/new"), "C:\\SUB~1\\NEW"}, {c("Sub"), "C:\\SUB~1"},
  };
  for (const Case& cs : cases) {
    PathText out;
    ASSERT_TRUE(dos_from_host_path(cs.host.c_str(), &out)) << cs.host;
    EXPECT_STREQ(out.c_str(), cs.dos) << cs.host;
    std::string host;
    EXPECT_TRUE(dos_host_path(cs.dos, &host)) << cs.dos;
    EXPECT_EQ(host, cs.host) << cs.dos;
  }
}

TEST_F(DrivesTest, DosPathsOfHostPaths) {
  write(c("Util/Long File Name.text"));
  // Paths through the link are expected under UTIL, the folder it leads to, and not under LINK.
  symlink(c("Util").c_str(), c("link").c_str());
  struct Case {
    std::string host;
    const char* dos;
  } cases[] = {
      {root + "/c", "C:\\"},
      {root + "/c/", "C:\\"},
      {c("Util/Long File Name.text"), "C:\\UTIL\\LONGFI~1.TEX"},
      {c("Util/./../Util/new.arc"), "C:\\UTIL\\NEW.ARC"},
      {c("link/Long File Name.text"), "C:\\UTIL\\LONGFI~1.TEX"},
      {root + "/d/x", "D:\\X"},
  };
  for (const Case& cs : cases) {
    PathText out;
    ASSERT_TRUE(dos_from_host_path(cs.host.c_str(), &out)) << cs.host;
    EXPECT_STREQ(out.c_str(), cs.dos) << cs.host;
  }
  PathText out;
  // root is the parent of both mapped folders, so it lies in neither drive.
  EXPECT_FALSE(dos_from_host_path(root.c_str(), &out));
  // A missing name has no alias to use, and this one does not fit 8.3 as it stands; new.arc above
  // does.
  EXPECT_FALSE(dos_from_host_path(c("Util/Missing Long Name").c_str(), &out));
}

}  // namespace
