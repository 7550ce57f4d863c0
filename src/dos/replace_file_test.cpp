#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "dos/files.h"
#include "dos/replace_file.h"
#include "dos/test_folder.h"

namespace {

class DosReplaceTest : public DosFolderTest {
 protected:
  bool only(const std::string& name) const {
    auto it = std::filesystem::directory_iterator(root + "/c");
    return it != std::filesystem::directory_iterator() && it->path().filename() == name &&
           ++it == std::filesystem::directory_iterator();
  }
};

TEST_F(DosReplaceTest, MoveReplacesOnlyWhenAskedAndOnlyAnOrdinaryWritableFile) {
  struct Case {
    const char* target;  // what is at C:\TO.TXT: "", "file", "read-only", "folder"
    bool replace;
    DosMoveResult result;
  };
  const Case cases[] = {
      {"", false, kDosMoved},          {"", true, kDosMoved},
      {"file", false, kDosMoveFailed}, {"file", true, kDosMoved},
      {"read-only", true, kDosMoveFailed}, {"folder", true, kDosMoveFailed},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.target) + (k.replace ? " replace" : ""));
    std::filesystem::remove_all(root + "/c");
    write(c("from.txt"), "new");
    std::string target = k.target;
    if (target == "folder") std::filesystem::create_directories(c("to.txt"));
    if (target == "file" || target == "read-only") write(c("to.txt"), "old");
    if (target == "read-only") read_only(c("to.txt"));
    EXPECT_EQ(dos_move("C:\\FROM.TXT", "C:\\TO.TXT", k.replace), k.result);
    if (k.result == kDosMoved) {
      EXPECT_EQ(read(c("to.txt")), "new");
      EXPECT_FALSE(exists(c("from.txt")));
    } else {
      EXPECT_EQ(read(c("from.txt")), "new");
      if (target != "folder") {
        EXPECT_EQ(read(c("to.txt")), "old");
      }
    }
    make_writable(c("to.txt"), 0755);
  }
  EXPECT_EQ(dos_move("C:\\FROM.TXT", "D:\\FROM.TXT", true), kDosMoveFailed);  // another drive
}

TEST_F(DosReplaceTest, MoveToAnotherFileSystemOfTheDriveIsReportedAndChangesNothing) {
  char tmpl[] = "/dev/shm/mivo-dos-XXXXXX";
  struct stat here, there;
  const bool made = mkdtemp(tmpl) != nullptr;
  if (!made || stat(root.c_str(), &here) != 0 || stat(tmpl, &there) != 0 || here.st_dev == there.st_dev) {
    if (made) rmdir(tmpl);
    GTEST_SKIP() << "no second file system beside " << root << " (/dev/shm)";
  }
  std::filesystem::create_directory_symlink(tmpl, c("shm"));
  write(c("from.txt"), "new");
  write(std::string(tmpl) + "/to.txt", "old");
  EXPECT_EQ(dos_move("C:\\FROM.TXT", "C:\\SHM\\NEW.TXT", false), kDosMoveOtherFileSystem);
  EXPECT_EQ(dos_move("C:\\FROM.TXT", "C:\\SHM\\TO.TXT", true), kDosMoveOtherFileSystem);
  EXPECT_EQ(read(c("from.txt")), "new");
  EXPECT_EQ(read(std::string(tmpl) + "/to.txt"), "old");
  EXPECT_FALSE(exists(std::string(tmpl) + "/new.txt"));
  std::filesystem::remove_all(tmpl);
}

TEST_F(DosReplaceTest, ANewFileTakesTheNameOnlyWhenCommitted) {
  write(c("old.txt"), "old contents");
  DosNewFile file;
  ASSERT_TRUE(dos_new_file("C:\\OLD.TXT", &file));
  ASSERT_EQ(dos_write(file.handle, "new", 3), 3);
  EXPECT_EQ(read(c("old.txt")), "old contents");
  dos_new_file_discard(&file);
  EXPECT_TRUE(only("old.txt"));
  EXPECT_EQ(read(c("old.txt")), "old contents");

  ASSERT_TRUE(dos_new_file("C:\\OLD.TXT", &file));
  ASSERT_EQ(dos_write(file.handle, "new", 3), 3);
  ASSERT_TRUE(dos_new_file_commit(&file));
  EXPECT_TRUE(only("old.txt"));
  EXPECT_EQ(read(c("old.txt")), "new");

  read_only(c("old.txt"));
  EXPECT_FALSE(dos_new_file("C:\\OLD.TXT", &file));
  EXPECT_FALSE(dos_new_file("C:\\NOSUCH\\NEW.TXT", &file));
  EXPECT_TRUE(only("old.txt"));
}

}  // namespace
