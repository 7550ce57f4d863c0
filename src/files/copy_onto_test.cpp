// Copies onto the disks and files that users have: a FAT stick, a file of
// another user, a file with a second name, a folder that may not be
// written, a source that may not be read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dos/attributes.h"
#include "dos/drives.h"
#include "files/file_ops.h"
#include "files/files_test_support.h"
#include "support/fat_stick.h"

namespace {

// The prompt window's row 2 is screen row 5; its column 1 is screen column 11.
constexpr int kMessageRow = 5;
constexpr int kTextCol = 11;

struct stat stat_of(const std::string& host_path) {
  struct stat st{};
  stat(host_path.c_str(), &st);
  return st;
}

class CopyOntoTest : public FilesTest {
 protected:
  // C:\WORK holds NOTE.TXT, OLD.TXT and SECRET.TXT.
  void make_work() {
    map_drives(true, "work");
    write_file(host_c("work/note.txt"), "a note", local_time(2019, 5, 6, 7, 8, 10));
    write_file(host_c("work/old.txt"), "old data", local_time(2020, 1, 2, 10, 30, 0));
    write_file(host_c("work/secret.txt"), "secret");
  }
  // The list read once to find the entry, then shown with the bar on it.
  void show_work(const char* on, std::initializer_list<int> tagged = {}) {
    show_list("C:\\WORK", "C:\\WORK\\*.*", tagged);
    show_list("C:\\WORK", "C:\\WORK\\*.*", tagged, index_of(on));
  }
  void copy_or_move(int scan, const char* answer) {
    keys(answer);
    copy_move_files(scan, FileTags);
  }
  // The message row at the last beep, as far as the text goes.
  static std::string said(size_t n) { return screen_text(sound_last_beep_screen(), kMessageRow, kTextCol, static_cast<int>(n)); }
  static bool said_as_error(const std::string& text) {
    return said(text.size()) == text && sound_last_beep_screen().cells[kMessageRow][kTextCol].attr == 0x4E;
  }
};

// D: is a FAT stick, and C:\STICK is the same stick inside drive C.
class FatStickTest : public CopyOntoTest {
 protected:
  void SetUp() override {
    CopyOntoTest::SetUp();
    std::string missing = FatStick::missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(stick_.mount(root)) << stick_.error();
    make_work();
    std::filesystem::create_directory_symlink(stick_.point(), host_c("stick"));
    std::string map = "C=" + root + "/c;D=" + stick_.point();
    std::string error;
    ASSERT_TRUE(dos_set_drives(map.c_str(), host_c("work").c_str(), &error)) << error;
  }
  void TearDown() override {
    stick_.unmount();
    CopyOntoTest::TearDown();
  }
  std::string on_stick(const std::string& name) const { return stick_.point() + "/" + name; }
  FatStick stick_;
};

// Every way a file reaches the stick: a copy, an overwrite, a move between
// drives, a move within C: onto the stick's file system, a tagged copy. The
// stick keeps no permission bits, and that is no error.
TEST_F(FatStickTest, CopiesAndMovesReachTheStick) {
  struct Case {
    int scan;
    const char* on;
    const char* answer;
    const char* lands;  // on the stick
    bool source_stays;
  };
  const Case cases[] = {
      {kScanAltC, "OLD.TXT", "D:\r", "old.txt", true},
      {kScanAltC, "OLD.TXT", "D:\rY", "old.txt", true},  // over the copy just made
      {kScanAltM, "NOTE.TXT", "D:\\MOVED.TXT\r", "moved.txt", false},
      {kScanAltM, "SECRET.TXT", "\\STICK\r", "secret.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::string name = c.on;
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string source = host_c("work/" + name);
    std::string data = read_file(source) + " (" + c.answer + ")";
    write_file(source, data, local_time(2020, 1, 2, 10, 30, 0));
    show_work(c.on);
    int beeps = sound_beep_count();
    copy_or_move(c.scan, c.answer);
    bool asked = std::string(c.answer).back() == 'Y';  // the overwrite question beeps
    EXPECT_EQ(sound_beep_count(), beeps + (asked ? 1 : 0)) << said(56);
    EXPECT_EQ(read_file(on_stick(c.lands)), data);
    EXPECT_EQ(stat_of(on_stick(c.lands)).st_mtime, local_time(2020, 1, 2, 10, 30, 0));
    EXPECT_EQ(exists(source), c.source_stays);
  }
  write_file(host_c("work/a.txt"), "a");
  write_file(host_c("work/b.txt"), "b");
  show_work("A.TXT", {0, 1});
  int beeps = sound_beep_count();
  copy_or_move(kScanAltC, "D:\r");
  EXPECT_EQ(read_file(on_stick("a.txt")), "a");
  EXPECT_EQ(read_file(on_stick("b.txt")), "b");
  EXPECT_EQ(ShellState.tagged_count, 0);
  EXPECT_EQ(sound_beep_count(), beeps);
  for (const auto& e : std::filesystem::directory_iterator(stick_.point()))
    EXPECT_NE(e.path().filename().string().rfind(".mivo-", 0), 0u) << e.path();  // no temporary file left
}

// Root overwrites another user's file as cp does: the file keeps its owner,
// group and mode, and a file with a second name is written in place, so
// both names see the new bytes.
TEST_F(CopyOntoTest, RootOverwritesAnotherUsersFileAndKeepsWhatItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, who may write another user's file";
  make_work();
  for (mode_t mode : {mode_t{0664}, mode_t{0644}}) {
    bool linked = mode == 0664;
    SCOPED_TRACE(linked ? "0664, two names" : "0644, one name");
    std::remove(host_d("twin.txt").c_str());
    write_file(host_d("theirs.txt"), "their old bytes, longer than the copy");
    ASSERT_EQ(chown(host_d("theirs.txt").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(host_d("theirs.txt").c_str(), mode), 0);
    if (linked) std::filesystem::create_hard_link(host_d("theirs.txt"), host_d("twin.txt"));
    ino_t before = inode(host_d("theirs.txt"));
    uint8_t attrib = 0xFF;
    ASSERT_TRUE(dos_get_attributes("D:\\THEIRS.TXT", &attrib));
    EXPECT_EQ(attrib & kAttrReadOnly, 0);  // root may write it
    show_work("OLD.TXT");
    copy_or_move(kScanAltC, "D:\\THEIRS.TXT\rY");
    EXPECT_EQ(read_file(host_d("theirs.txt")), "old data");
    struct stat st = stat_of(host_d("theirs.txt"));
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, mode);
    if (linked) {
      EXPECT_EQ(read_file(host_d("twin.txt")), "old data");
      EXPECT_EQ(st.st_ino, before);
      EXPECT_EQ(st.st_nlink, 2u);
    }
  }
}

// A user may overwrite a file that they may write in a folder they may not
// write (in place), but not a file they may not write there.
TEST_F(CopyOntoTest, AFolderThatMayNotBeWrittenTakesAnOverwriteInPlace) {
  make_work();
  ASSERT_TRUE(geteuid() != 0 || give_to_normal_user({root}));
  make_dir(host_d("locked"));
  write_file(host_d("locked/open.txt"), "anyone may write this file");
  write_file(host_d("locked/mine.txt"), "the owner's alone");
  chmod(host_d("locked/open.txt").c_str(), 0666);
  // Root gives it to root; a user takes away their own write.
  chmod(host_d("locked/mine.txt").c_str(), geteuid() == 0 ? 0644 : 0444);
  ino_t before = inode(host_d("locked/open.txt"));
  struct Case {
    const char* answer;
    bool written;
  };
  for (const Case& c : {Case{"D:\\LOCKED\\OPEN.TXT\rY", true}, Case{"D:\\LOCKED\\MINE.TXT\rY", false}}) {
    SCOPED_TRACE(c.answer);
    if (geteuid() == 0) {
      ASSERT_EQ(chown(host_d("locked").c_str(), 0, 0), 0);
      ASSERT_EQ(chown(host_d("locked/open.txt").c_str(), 0, 0), 0);
      ASSERT_EQ(chown(host_d("locked/mine.txt").c_str(), 0, 0), 0);
    }
    chmod(host_d("locked").c_str(), geteuid() == 0 ? 0755 : 0555);
    show_work("OLD.TXT");
    int beeps = sound_beep_count();
    // The keys go in the child, which alone reads them.
    int seen = as_normal_user({}, [&] {
      copy_or_move(kScanAltC, c.answer);
      bool ok = c.written ? sound_beep_count() == beeps + 1  // the overwrite question alone
                          : said_as_error(" ERROR!  DESTINATION PATH DOES NOT EXIST.");
      if (!ok) std::fprintf(stderr, "seen: [%s] after %d beeps\n", said(56).c_str(), sound_beep_count() - beeps);
      return ok;
    });
    if (seen < 0) GTEST_SKIP() << "cannot run as a user without privileges";
    EXPECT_EQ(seen, 1);
  }
  EXPECT_EQ(read_file(host_d("locked/open.txt")), "old data");
  EXPECT_EQ(inode(host_d("locked/open.txt")), before);
  EXPECT_EQ(read_file(host_d("locked/mine.txt")), "the owner's alone");
  EXPECT_EQ(std::filesystem::directory_iterator(host_d("locked"))->path().filename().string().rfind(".mivo-", 0),
            std::string::npos);
}

// A file that may not be read is a message that names it and says why; MIVO
// goes on, and a tagged batch goes on with the other files.
TEST_F(CopyOntoTest, AnUnreadableSourceIsAMessageAndTheBatchGoesOn) {
  make_work();
  ASSERT_TRUE(geteuid() != 0 || give_to_normal_user({root}));
  chmod(host_c("work/secret.txt").c_str(), 0);
  const std::string message = " CAN NOT READ SECRET.TXT: permission denied";
  for (bool tagged : {false, true}) {
    SCOPED_TRACE(tagged);
    std::filesystem::remove(host_d("note.txt"));
    std::filesystem::remove(host_d("old.txt"));
    if (tagged) {
      show_work("NOTE.TXT", {0, 1, 2});
    } else {
      show_work("SECRET.TXT");
    }
    int seen = as_normal_user({}, [&] {
      int beeps = sound_beep_count();
      copy_or_move(kScanAltC, "D:\r");
      bool ok = said_as_error(message) && sound_beep_count() == beeps + 1;
      // The unreadable file keeps its tag; the others were copied.
      if (tagged) ok = ok && ShellState.tagged_count == 1 && FileTags.flags[index_of("SECRET.TXT")] > 0;
      if (!ok) std::fprintf(stderr, "seen: [%s] tagged %d\n", said(56).c_str(), ShellState.tagged_count);
      return ok;
    });
    if (seen < 0) GTEST_SKIP() << "cannot run as a user without privileges";
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(exists(host_d("secret.txt")));
    EXPECT_EQ(exists(host_d("note.txt")), tagged);
    EXPECT_EQ(exists(host_d("old.txt")), tagged);
  }
}

}  // namespace
