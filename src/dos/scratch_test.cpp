#include <gtest/gtest.h>

#include <filesystem>

#include "dos/dos.h"
#include "dos/test_folder.h"

namespace {

namespace fs = std::filesystem;

class DosScratchTest : public DosFolderTest {};

TEST_F(DosScratchTest, RemovesFilesAndNestedFoldersNewestFirstAndLeavesForgottenOnes) {
  fs::create_directories(c("work/deep/deeper"));
  write(c("work/a.tmp"), "a");
  write(c("work/deep/deeper/b.tmp"), "b");
  fs::create_symlink(c("kept.txt"), c("work/link"));
  write(c("kept.txt"), "kept");
  write(c(".copy.tmp"), "partial");
  write(c("committed.tmp"), "done");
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
  EXPECT_EQ(one, dos_scratch_add(c("two.tmp").c_str()));
  dos_scratch_forget(one);
  dos_scratch_forget(two);
  EXPECT_EQ(-1, dos_scratch_add(""));
}

}  // namespace
