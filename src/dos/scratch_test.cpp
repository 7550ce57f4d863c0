/*
 * Tests the scratch registry directly, and then through two of its users: the temporary file of a
 * new file and the private work folders. The registry is shared by the whole process, so the tests
 * give back the slots they take, by forgetting or removing them. What must go and what must stay
 * is checked on the host folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dos/files.h"
#include "dos/fixed_text.h"
#include "dos/names.h"
#include "dos/paths.h"
#include "dos/replace_file.h"
#include "dos/scratch.h"
#include "dos/test_folder.h"
#include "dos/work_folder.h"

namespace {

namespace fs = std::filesystem;

class DosScratchTest : public DosFolderTest {};

TEST_F(DosScratchTest, RemovesFilesAndNestedFoldersNewestFirstAndLeavesForgottenOnes) {
  fs::create_directories(c("work/deep/deeper"));
  write(c("work/a.tmp"), "a");
  write(c("work/deep/deeper/b.tmp"), "b");
  // A link needs no target when it is made, so kept.txt can follow on the next line. It lies
  // outside work/, where a removal that followed the link would reach it.
  fs::create_symlink(c("kept.txt"), c("work/link"));
  write(c("kept.txt"), "kept");
  write(c(".copy.tmp"), "partial");
  write(c("committed.tmp"), "done");
  // Slots are given out from the lowest free one and cleared from the highest: with an empty
  // registry the folder gets 0 and the file 1, and the file goes first.
  int folder = dos_scratch_add(c("work").c_str());
  int file = dos_scratch_add(c(".copy.tmp").c_str());
  int done = dos_scratch_add(c("committed.tmp").c_str());
  ASSERT_GE(folder, 0);
  ASSERT_GE(file, 0);
  ASSERT_GE(done, 0);
  dos_scratch_forget(done);
  dos_scratch_remove_all();
  EXPECT_FALSE(fs::exists(c("work")));
  EXPECT_FALSE(fs::exists(c(".copy.tmp")));
  EXPECT_EQ("done", read(c("committed.tmp")));
  EXPECT_EQ("kept", read(c("kept.txt")));  // a link in a work folder is not followed
}

TEST_F(DosScratchTest, OneSlotIsRemovedAloneAndAFreedSlotIsReused) {
  write(c("one.tmp"), "1");
  write(c("two.tmp"), "2");
  int one = dos_scratch_add(c("one.tmp").c_str());
  int two = dos_scratch_add(c("two.tmp").c_str());
  dos_scratch_remove(one);
  EXPECT_FALSE(fs::exists(c("one.tmp")));
  EXPECT_TRUE(fs::exists(c("two.tmp")));
  // The lowest free slot is the one just emptied. The registry does not look for duplicates, so
  // two.tmp is in two slots until both are forgotten.
  EXPECT_EQ(one, dos_scratch_add(c("two.tmp").c_str()));
  dos_scratch_forget(one);
  dos_scratch_forget(two);
  EXPECT_EQ(-1, dos_scratch_add(""));
}

}  // namespace

class DosScratchUsersTest : public DosFolderTest {};

TEST_F(DosScratchUsersTest, ACopysTemporaryFileIsScratchUntilItIsCommitted) {
  DosNewFile kept;
  ASSERT_TRUE(dos_new_file("C:\\KEPT.TXT", &kept));
  ASSERT_EQ(dos_write(kept.handle, "kept", 4), 4);
  ASSERT_TRUE(dos_new_file_commit(&kept));
  DosNewFile partial;
  ASSERT_TRUE(dos_new_file("C:\\PARTIAL.TXT", &partial));
  ASSERT_EQ(dos_write(partial.handle, "half", 4), 4);
  const std::string temp = partial.temp;
  ASSERT_TRUE(fs::exists(temp));
  // What an end by a signal does in the middle of the second copy.
  dos_scratch_remove_all();
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ("kept", read(c("kept.txt")));
  // The discard comes after the temporary file has already gone, and must still leave nothing
  // under the target name.
  dos_new_file_discard(&partial);
  EXPECT_FALSE(fs::exists(c("partial.txt")));
}

TEST_F(DosScratchUsersTest, WorkFolderIsPrivateAndNewEachTime) {
  PathText first, second;
  int first_slot = -1, second_slot = -1;
  // A plain "@" that is already there must be neither taken nor removed.
  fs::create_directories(c("work/@"));
  ASSERT_TRUE(dos_make_work_folder("C:\\WORK", &first, &first_slot));
  ASSERT_TRUE(dos_make_work_folder("C:\\WORK", &second, &second_slot));
  EXPECT_STRNE(first.c_str(), second.c_str());
  for (const char* made : {first.c_str(), second.c_str()}) {
    SCOPED_TRACE(made);
    // The digits stand for any seven characters. "C:\WORK\" is 8 characters long, so made + 8 is
    // the folder's own name, eight characters with the "@".
    ASSERT_EQ(std::strlen(made), std::strlen("C:\\WORK\\@1234567"));
    EXPECT_EQ(std::string(made).substr(0, 9), "C:\\WORK\\@");
    EXPECT_TRUE(dos_valid_83(made + 8));
    std::string host;
    ASSERT_TRUE(dos_host_path(made, &host));
    struct stat st;
    ASSERT_EQ(stat(host.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }
  dos_scratch_remove(first_slot);
  dos_scratch_remove(second_slot);
  EXPECT_EQ(fs::directory_iterator(c("work")) ->path().filename(), "@");  // only the stale "@" is left
}

TEST_F(DosScratchUsersTest, WorkFolderGoesToTheTemporaryFolderWhereItDoesNotFit) {
  // 73 characters: with "\@" and seven more the path would pass 80.
  const std::string deep = "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HHHHHHH";
  std::string host_deep = deep;
  for (char& ch : host_deep) ch = ch == '\\' ? '/' : static_cast<char>(std::tolower(ch));
  fs::create_directories(c(host_deep));
  fs::create_directories(root + "/d/tmp");
  const char* old = getenv("TMPDIR");
  // Copied, because setenv() may invalidate what getenv() returned; from here on the old pointer
  // is only tested for null.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", (root + "/d/tmp").c_str(), 1);
  PathText made;
  int slot = -1;
  // EXPECT rather than ASSERT, so that a failure still reaches the lines that restore TMPDIR.
  EXPECT_TRUE(dos_make_work_folder(("C:\\" + deep).c_str(), &made, &slot));
  EXPECT_EQ(std::string(made.c_str()).substr(0, 8), "D:\\TMP\\@");
  dos_scratch_remove(slot);
  // No drive reaches the temporary folder: nothing is made.
  setenv("TMPDIR", "/nonexistent-mivo-tmp", 1);
  // The path still holds the folder made above, so this also shows that a failure empties it.
  EXPECT_FALSE(dos_make_work_folder(("C:\\" + deep).c_str(), &made, &slot));
  EXPECT_STREQ(made.c_str(), "");
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_TRUE(fs::is_empty(root + "/d/tmp"));
  EXPECT_TRUE(fs::is_empty(c(host_deep)));
}
