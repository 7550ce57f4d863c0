/*
 * Runs the file calls against real host folders that stand for DOS drives, and checks the outcome
 * on both sides: through the handles and by looking at the host files. The tests cover positions
 * and lengths, name lookup, refusals, folders, renames, time stamps and FIFOs. Refusals are
 * followed by a look at the host where damage would show.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "dos/files.h"
#include "dos/test_folder.h"
#include "dos/time.h"

namespace {

class FilesTest : public DosFolderTest {};

TEST_F(FilesTest, CreateWriteSeekReadTruncate) {
  int h = dos_create("C:\\NEW.ARC");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_write(h, "0123456789", 10), 10);
  EXPECT_EQ(dos_seek(h, 4, SEEK_SET), 4);
  EXPECT_TRUE(dos_truncate_here(h));
  EXPECT_EQ(dos_seek(h, 0, SEEK_END), 4);
  // One back from the end at 4 gives 3; a target before the start is refused.
  EXPECT_EQ(dos_seek(h, -1, SEEK_CUR), 3);
  EXPECT_EQ(dos_seek(h, -10, SEEK_SET), -1);
  EXPECT_TRUE(dos_close(h));
  EXPECT_EQ(read(c("new.arc")), "0123");  // new names are lower case on the host

  h = dos_open("c:\\new.arc", kDosRead);
  ASSERT_GE(h, 0);
  // Zeroed and larger than the file, so the four bytes read are followed by a terminator for
  // EXPECT_STREQ.
  char buf[16] = {};
  EXPECT_EQ(dos_read(h, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "0123");
  EXPECT_EQ(dos_read(h, buf, sizeof buf), 0);
  // The handle was opened for reading only.
  EXPECT_EQ(dos_write(h, "x", 1), -1);
  EXPECT_TRUE(dos_close(h));
  EXPECT_FALSE(dos_close(h));
}

TEST_F(FilesTest, SeekBeyondFourGigabytes) {
  int h = dos_create("C:\\BIG");
  ASSERT_GE(h, 0);
  // 4294967303 does not fit in 32 bits; a position cut to that width would come back as 7.
  const int64_t far = 0x100000000LL + 7;
  EXPECT_EQ(dos_seek(h, far, SEEK_SET), far);
  EXPECT_EQ(dos_write(h, "z", 1), 1);
  EXPECT_EQ(dos_seek(h, 0, SEEK_END), far + 1);
  EXPECT_TRUE(dos_close(h));
}

TEST_F(FilesTest, OpenOrCreateKeepsAndCreateEmpties) {
  write(c("Keep.Txt"), "abc");
  int h = dos_open_or_create("C:\\KEEP.TXT");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_write(h, "X", 1), 1);
  dos_close(h);
  // Writing starts at position 0 and replaces one byte of three.
  EXPECT_EQ(read(c("Keep.Txt")), "Xbc");  // found through its DOS name, not re-created
  EXPECT_FALSE(exists(c("keep.txt")));
  h = dos_open_or_create("C:\\FRESH.TXT");
  ASSERT_GE(h, 0);
  dos_close(h);
  EXPECT_TRUE(exists(c("fresh.txt")));
  h = dos_create("C:\\KEEP.TXT");
  ASSERT_GE(h, 0);
  dos_close(h);
  EXPECT_EQ(read(c("Keep.Txt")), "");
}

TEST_F(FilesTest, ReadOnlyMissingAndFolderRefusals) {
  write(c("ro.txt"), "keep");
  read_only(c("ro.txt"));
  std::filesystem::create_directories(c("sub"));

  int h = dos_open("C:\\RO.TXT", kDosRead);
  EXPECT_GE(h, 0);
  dos_close(h);
  EXPECT_EQ(dos_open("C:\\RO.TXT", kDosWrite), -1);
  EXPECT_EQ(dos_open("C:\\RO.TXT", kDosReadWrite), -1);
  EXPECT_EQ(dos_open_or_create("C:\\RO.TXT"), -1);
  EXPECT_EQ(dos_create("C:\\RO.TXT"), -1);
  EXPECT_FALSE(dos_delete("C:\\RO.TXT"));
  // The content proves that dos_create was refused before it could empty the file.
  EXPECT_EQ(read(c("ro.txt")), "keep");

  EXPECT_EQ(dos_open("C:\\MISSING.TXT", kDosRead), -1);
  EXPECT_EQ(dos_open("C:\\MISSING.TXT", kDosWrite), -1);
  EXPECT_FALSE(dos_delete("C:\\MISSING.TXT"));
  EXPECT_EQ(dos_create("C:\\NOFOLDER\\X.TXT"), -1);
  // The name fits 8 and 3 characters, so it is the blank that is refused, not the length.
  EXPECT_EQ(dos_create("C:\\BAD NAME.TXT"), -1);
  EXPECT_EQ(dos_create("E:\\X.TXT"), -1);

  EXPECT_EQ(dos_open("C:\\SUB", kDosRead), -1);
  EXPECT_EQ(dos_create("C:\\SUB"), -1);
  EXPECT_FALSE(dos_delete("C:\\SUB"));
  EXPECT_TRUE(exists(c("sub")));
}

TEST_F(FilesTest, DeleteMkdirRmdir) {
  write(c("Old File.txt"));
  // The long host name is reached by its short alias: blank dropped, six letters kept, then ~1.
  EXPECT_TRUE(dos_delete("C:\\OLDFIL~1.TXT"));
  EXPECT_FALSE(exists(c("Old File.txt")));

  EXPECT_TRUE(dos_mkdir("C:\\NEWDIR"));
  EXPECT_TRUE(exists(c("newdir")));
  EXPECT_FALSE(dos_mkdir("C:\\NEWDIR"));
  EXPECT_TRUE(dos_mkdir("C:\\NEWDIR\\@"));
  EXPECT_TRUE(exists(c("newdir/@")));
  EXPECT_FALSE(dos_rmdir("C:\\NEWDIR"));  // not empty
  EXPECT_TRUE(dos_rmdir("C:\\NEWDIR\\@"));
  EXPECT_TRUE(dos_rmdir("C:\\NEWDIR"));
  EXPECT_FALSE(dos_rmdir("C:\\NEWDIR"));
  write(c("file"));
  // rmdir is for folders only; an ordinary file is turned down by its attributes.
  EXPECT_FALSE(dos_rmdir("C:\\FILE"));
}

TEST_F(FilesTest, RenameStaysOnItsDriveAndNeverReplaces) {
  write(c("a.txt"), "a");
  write(c("b.txt"), "b");
  std::filesystem::create_directories(c("sub"));
  EXPECT_FALSE(dos_rename("C:\\A.TXT", "C:\\B.TXT"));
  EXPECT_EQ(read(c("b.txt")), "b");
  EXPECT_FALSE(dos_rename("C:\\A.TXT", "D:\\A.TXT"));
  EXPECT_FALSE(dos_rename("C:\\MISSING", "C:\\X"));
  EXPECT_TRUE(dos_rename("C:\\A.TXT", "C:\\SUB\\MOVED.TXT"));
  EXPECT_EQ(read(c("sub/moved.txt")), "a");
  EXPECT_FALSE(exists(c("a.txt")));
  // A folder moves with its contents.
  EXPECT_TRUE(dos_rename("C:\\SUB", "C:\\FOLDER"));
  EXPECT_TRUE(exists(c("folder/moved.txt")));
}

TEST_F(FilesTest, FileTimeThroughTheHandle) {
  write(c("t.txt"), "t", local_time(2001, 9, 8, 7, 6, 5));
  int h = dos_open("C:\\T.TXT", kDosRead);
  ASSERT_GE(h, 0);
  uint16_t date = 0, time = 0;
  ASSERT_TRUE(dos_get_ftime(h, &date, &time));
  EXPECT_EQ(date, dos_pack_date(2001, 9, 8));
  // DOS keeps seconds in steps of two, so 5 reads back as 4.
  EXPECT_EQ(time, dos_pack_time(7, 6, 4));
  // The even second 58 survives packing, so the host time can be compared exactly.
  ASSERT_TRUE(dos_set_ftime(h, dos_pack_date(1999, 12, 31), dos_pack_time(23, 59, 58)));
  dos_close(h);
  struct stat st;
  ASSERT_EQ(stat(c("t.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, local_time(1999, 12, 31, 23, 59, 58));
  EXPECT_FALSE(dos_get_ftime(-1, &date, &time));
}

}  // namespace

namespace {

class FifoTest : public DosFolderTest {};

TEST_F(FifoTest, OpeningAFifoWithoutWriterDoesNotHang) {
  ASSERT_EQ(mkfifo(c("pipe").c_str(), 0644), 0);
  int h = dos_open("C:\\PIPE", kDosRead);
  ASSERT_GE(h, 0);
  char b;
  // With no writer at the other end, a read meets the end of the file at once.
  EXPECT_EQ(dos_read(h, &b, 1), 0);
  dos_close(h);
  // The non-blocking open fails here at once; a blocking one would wait for a reader.
  EXPECT_EQ(dos_open("C:\\PIPE", kDosWrite), -1);  // no reader
}

}  // namespace
