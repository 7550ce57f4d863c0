#include "dos/test_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

using TestFolderTest = DosFolderTest;

// A test's folder may hold links to what lies outside it (a corpus archive,
// a shared folder): removing the folder removes the links and changes
// nothing they point to, while a read-only folder inside is no obstacle.
TEST_F(TestFolderTest, RemovingATestFolderChangesLinksAsLinks) {
  const std::string outside = root + "/outside", inside = root + "/inside";
  write(outside + "/CORPUS.ARK", "archive");
  std::filesystem::create_directories(outside + "/shared");
  write(outside + "/shared/KEPT.TXT", "kept");
  chmod((outside + "/CORPUS.ARK").c_str(), 0444);
  chmod((outside + "/shared").c_str(), 0555);
  std::filesystem::create_directories(inside + "/locked");
  ASSERT_EQ(symlink((outside + "/CORPUS.ARK").c_str(), (inside + "/locked/ALPHABET.ARK").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/shared").c_str(), (inside + "/shared").c_str()), 0);
  chmod((inside + "/locked").c_str(), 0555);

  remove_test_folder(inside);

  EXPECT_FALSE(exists(inside));
  EXPECT_EQ(mode_of(outside + "/CORPUS.ARK"), 0444u);
  EXPECT_EQ(mode_of(outside + "/shared"), 0555u);
  EXPECT_EQ(read(outside + "/shared/KEPT.TXT"), "kept");
  chmod((outside + "/shared").c_str(), 0755);
}

}  // namespace
