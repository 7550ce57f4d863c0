/*
 * Checks, on a real temporary folder mapped as C:, how a file gets a name that may already be
 * taken: by a move, by a new file that is committed or discarded, and by a batch of held files.
 * The tests set up host files, call the DOS layer with DOS paths and then look at the host folder
 * itself, so that both the reported result and what is left on disk count. In the batch tests
 * hold() brings each file to the point just before the commit, and the batch is then committed,
 * destroyed or cut short through the scratch registry.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos/files.h"
#include "dos/replace_file.h"
#include "dos/scratch.h"
#include "dos/test_folder.h"

namespace {

class DosReplaceTest : public DosFolderTest {
 protected:
  // True when c/ holds exactly one entry, of this name. The end is tested first because an empty
  // folder has no entry to look at. A temporary file left behind, even a hidden one, is a second
  // entry and makes this false.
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
    // Nothing of the previous case may survive; write() makes c/ again as the parent of from.txt.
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
      // A folder has no contents to compare. Each other failing case has a file there, since an
      // empty target is moved to with or without replace.
      if (target != "folder") {
        EXPECT_EQ(read(c("to.txt")), "old");
      }
    }
    // Undoes read_only() before the next round clears the folder.
    make_writable(c("to.txt"), 0755);
  }
  // The last case failed, so from.txt is still there and a missing source cannot be the reason for
  // this failure.
  EXPECT_EQ(dos_move("C:\\FROM.TXT", "D:\\FROM.TXT", true), kDosMoveFailed);  // another drive
}

TEST_F(DosReplaceTest, MoveToAnotherFileSystemOfTheDriveIsReportedAndChangesNothing) {
  char tmpl[] = "/dev/shm/mivo-dos-XXXXXX";
  struct stat here, there;
  const bool made = mkdtemp(tmpl) != nullptr;
  // The devices are compared only once both stat calls have filled them in. On one device a plain
  // rename would do, and there would be nothing to test.
  if (!made || stat(root.c_str(), &here) != 0 || stat(tmpl, &there) != 0 || here.st_dev == there.st_dev) {
    if (made) rmdir(tmpl);
    GTEST_SKIP() << "no second file system beside " << root << " (/dev/shm)";
  }
  // The link makes the other file system part of drive C:, so the DOS paths share a drive while
  // the host files do not share a device.
  std::filesystem::create_directory_symlink(tmpl, c("shm"));
  write(c("from.txt"), "new");
  write(std::string(tmpl) + "/to.txt", "old");
  EXPECT_EQ(dos_move("C:\\FROM.TXT", "C:\\SHM\\NEW.TXT", false), kDosMoveOtherFileSystem);
  EXPECT_EQ(dos_move("C:\\FROM.TXT", "C:\\SHM\\TO.TXT", true), kDosMoveOtherFileSystem);
  EXPECT_EQ(read(c("from.txt")), "new");
  EXPECT_EQ(read(std::string(tmpl) + "/to.txt"), "old");
  EXPECT_FALSE(exists(std::string(tmpl) + "/new.txt"));
  // This folder lies outside root, so TearDown() would remove only the link to it.
  std::filesystem::remove_all(tmpl);
}

TEST_F(DosReplaceTest, ANewFileTakesTheNameOnlyWhenCommitted) {
  write(c("old.txt"), "old contents");
  DosNewFile file;
  ASSERT_TRUE(dos_new_file("C:\\OLD.TXT", &file));
  ASSERT_EQ(dos_write(file.handle, "new", 3), 3);
  EXPECT_EQ(read(c("old.txt")), "old contents");
  dos_new_file_discard(&file);
  // The discard must also remove the temporary file that took the three bytes.
  EXPECT_TRUE(only("old.txt"));
  EXPECT_EQ(read(c("old.txt")), "old contents");

  ASSERT_TRUE(dos_new_file("C:\\OLD.TXT", &file));
  ASSERT_EQ(dos_write(file.handle, "new", 3), 3);
  ASSERT_TRUE(dos_new_file_commit(&file));
  EXPECT_TRUE(only("old.txt"));
  EXPECT_EQ(read(c("old.txt")), "new");

  read_only(c("old.txt"));
  // A read-only target is refused here, before a byte is written, rather than at the commit.
  EXPECT_FALSE(dos_new_file("C:\\OLD.TXT", &file));
  EXPECT_FALSE(dos_new_file("C:\\NOSUCH\\NEW.TXT", &file));
  EXPECT_TRUE(only("old.txt"));
}

// Files of a batch, written from C:\SRC.TXT; the batch is a stop's or a
// commit's to end.
class DosBatchTest : public DosReplaceTest {
 protected:
  void SetUp() override {
    DosReplaceTest::SetUp();
    write(c("src.txt"), "new bytes");
    write(c("old.txt"), "old");
    source = open(c("src.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(source, 0);
  }
  void TearDown() override {
    close(source);
    DosReplaceTest::TearDown();
  }
  // Takes one file through every step short of the commit. The id comes back with the file's
  // result, and replace says whether the commit may overwrite. A failed ASSERT ends only this
  // helper, not the test that called it.
  void hold(DosNewBatch* batch, const char* dos, int id, bool replace) {
    DosTarget target;
    DosNewFile file;
    ASSERT_TRUE(dos_target_typed(dos, &target));
    ASSERT_TRUE(dos_new_file_in_batch(batch, target, source, &file));
    ASSERT_EQ(dos_write(file.handle, "new bytes", 9), 9);
    // Stamped after the write, since writing sets the modification time anew.
    dos_new_file_stamp(&file, kStamp, 0);
    ASSERT_TRUE(dos_new_batch_hold(batch, &file, id, replace));
  }
  // Every name in c/, hidden ones too.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root + "/c")) out.insert(e.path().filename());
    return out;
  }
  // In seconds since 1970, as st_mtime is; it lies in 2001, so a file that kept the time of its
  // writing cannot match.
  static constexpr int64_t kStamp = 1000000000;
  int source = -1;
};

// A new file, an overwrite, and a new file whose name someone else takes
// meanwhile: none shows before the commit, and the commit replaces only
// what it was told it may.
TEST_F(DosBatchTest, HeldFilesTakeTheirNamesOnlyWhenTheBatchIsCommitted) {
  {
    DosNewBatch batch;
    hold(&batch, "C:\\A.TXT", 0, false);
    hold(&batch, "C:\\OLD.TXT", 1, true);
    hold(&batch, "C:\\B.TXT", 2, false);
    // Written after B.TXT was held, so the clash can come to light only at the commit, which gives
    // EEXIST because replace is false.
    write(c("b.txt"), "theirs");
    EXPECT_FALSE(exists(c("a.txt")));
    EXPECT_EQ(read(c("old.txt")), "old");
    // A name held in another case is one file where the case is folded.
    DosTarget twin;
    // Set by hand, because dos_target_typed() would give the lower-case a.txt, the very spelling
    // already held.
    twin.host = c("A.TXT");
    EXPECT_TRUE(dos_new_batch_holds(batch, twin));

    std::vector<DosHeldResult> results = dos_new_batch_commit(&batch);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].id, 0);
    EXPECT_EQ(results[0].error, 0);
    EXPECT_EQ(results[1].id, 1);
    EXPECT_EQ(results[1].error, 0);
    EXPECT_EQ(results[2].id, 2);
    EXPECT_EQ(results[2].error, EEXIST);
    EXPECT_FALSE(dos_new_batch_holds(batch, twin));
  }
  EXPECT_EQ(read(c("a.txt")), "new bytes");
  EXPECT_EQ(read(c("old.txt")), "new bytes");
  EXPECT_EQ(read(c("b.txt")), "theirs");
  struct stat st;
  ASSERT_EQ(stat(c("a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, kStamp);
  EXPECT_EQ(names(), (std::set<std::string>{"a.txt", "b.txt", "old.txt", "src.txt"}));
}

// A batch that ends before its commit (a stop), or a program ended by a
// signal with a batch held: every target is as it was and nothing is left.
TEST_F(DosBatchTest, AStopLeavesEveryTargetAsItWasAndNothingBehind) {
  for (bool signalled : {false, true}) {
    SCOPED_TRACE(signalled ? "signal" : "stop");
    {
      DosNewBatch batch;
      hold(&batch, "C:\\A.TXT", 0, false);
      hold(&batch, "C:\\OLD.TXT", 1, true);
      if (signalled) {
        dos_scratch_remove_all();  // what the signal handlers do
        EXPECT_EQ(names(), (std::set<std::string>{"old.txt", "src.txt"}));
      }
    }
    // The batch has been destroyed by now; in the signal round its temporary files were gone
    // before that, and its end must cope with it.
    EXPECT_EQ(names(), (std::set<std::string>{"old.txt", "src.txt"}));
    EXPECT_EQ(read(c("old.txt")), "old");
  }
}

}  // namespace
