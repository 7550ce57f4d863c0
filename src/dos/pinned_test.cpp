#include <gtest/gtest.h>

#include "dos/attributes.h"
#include "dos/files.h"
#include "dos/fixed_text.h"
#include "dos/pinned.h"
#include "dos/test_folder.h"

namespace {

class DosPinnedTest : public DosFolderTest {};

// The aliases the run has shown stay on their files: a delete renumbers
// nothing, and the alias of the file that went is given to no other.
TEST_F(DosPinnedTest, KeepsItsAliasWhenAnEarlierFileIsDeleted) {
  for (const char* name : {"backup-2020.arc", "backup-2021.arc", "backup-2022.arc"}) write(c(name), name);
  DosPinned second;
  ASSERT_TRUE(dos_pin("C:\\BACKUP~2.ARC", &second));
  ASSERT_TRUE(dos_delete("C:\\BACKUP~1.ARC"));
  PathText now;
  ASSERT_TRUE(dos_pinned_current(second, &now));
  EXPECT_STREQ("C:\\BACKUP~2.ARC", now.c_str());
  EXPECT_EQ("backup-2021.arc", read(c("backup-2021.arc")));
  uint8_t attrib;
  EXPECT_FALSE(dos_get_attributes("C:\\BACKUP~1.ARC", &attrib));
  // A file first seen now takes the next free number.
  write(c("backup-2019.arc"), "new");
  DosPinned newest;
  ASSERT_TRUE(dos_pin("C:\\BACKUP~4.ARC", &newest));
  EXPECT_EQ(c("backup-2019.arc"), newest.host);
}

TEST_F(DosPinnedTest, AFileReplacedUnderItsNameIsNotTheSame) {
  write(c("a.txt"), "old");
  DosPinned pin;
  ASSERT_TRUE(dos_pin("C:\\A.TXT", &pin));
  EXPECT_TRUE(dos_pinned_same(pin));
  write(c("b.txt"), "new");
  ASSERT_TRUE(dos_delete("C:\\A.TXT"));
  ASSERT_TRUE(dos_rename("C:\\B.TXT", "C:\\A.TXT"));
  PathText now;
  EXPECT_FALSE(dos_pinned_same(pin));
  EXPECT_FALSE(dos_pinned_current(pin, &now));
  DosPinned missing;
  EXPECT_FALSE(dos_pin("C:\\NONE.TXT", &missing));
}

}  // namespace
