#include <signal.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "screen/line_input.h"
#include "files/file_ops.h"
#include "files/files_test_support.h"
#include "screen/keyboard.h"
#include "screen/sound.h"

namespace {

constexpr int kAltC = kScanAltC;
constexpr int kAltM = kScanAltM;

// The prompt window's rows 0, 1 and 2 are screen rows 3, 4 and 5; its
// column 1 is screen column 11.
constexpr int kTitleRow = 3;
constexpr int kQuestionRow = 4;
constexpr int kMessageRow = 5;
constexpr int kTextCol = 11;

const char kNotFound[] = " ERROR!  DESTINATION PATH DOES NOT EXIST.";
const char kNotUnique[] = " INVALID RESPONSE!  YOU MUST USE A UNIQUE NAME.";
const char kToItself[] = " ** ERROR **  YOU CAN NOT MOVE OR COPY A FILE TO ITSELF.";

class CopyMoveTest : public FilesTest {
 protected:
  // C:\WORK holds KEEP.TXT and OLD.TXT (the bar on OLD.TXT); C:\SUB holds
  // a file, C:\EMPTY and C:\WORK\EMPTY are empty folders.
  void make_work(bool with_d = false, const std::string& cwd = "") {
    map_drives(with_d, cwd);
    write_file(host_c("work/keep.txt"), "keep");
    write_file(host_c("work/old.txt"), "old data");
    write_file(host_c("sub/inside.txt"), "inside");
    make_dir(host_c("empty"));
    make_dir(host_c("work/empty"));
  }
  void show_work(std::initializer_list<int> tagged = {}) {
    show_list("C:\\WORK", "C:\\WORK\\*.*", tagged, 1);
  }

  void run(int scan, const char* answer) {
    keys(answer);
    copy_move_files(scan, FileTags);
  }

  // The prompt row at the last beep, over the window's width.
  std::string at_beep(int r) const { return screen_text(sound_last_beep_screen(), r, kTextCol, 56); }
  static std::string padded(const std::string& s) { return s + std::string(56 - s.size(), ' '); }
};

TEST_F(CopyMoveTest, PromptShowsTitleSourceAndHint) {
  make_work();
  show_work();
  EXPECT_TRUE(waits_for_key([] { copy_move_files(kAltM, FileTags); }));
  EXPECT_EQ(text(kTitleRow, kTextCol, 35), " MOVE or RENAME C:\\WORK\\OLD.TXT TO:");
  EXPECT_EQ(attr(kTitleRow, kTextCol), 0x1B);
  EXPECT_EQ(attr(kTitleRow, 27), 0x1E);  // the source again, from window column 17
  EXPECT_EQ(attr(kTitleRow, 27 + 15), 0x1B);
  EXPECT_EQ(text(kQuestionRow, 12, 1), ">");
  EXPECT_EQ(text(kMessageRow, kTextCol, 48), " Provide a Drive:\\Path\\[Newfname].  ESC Cancels.");
  EXPECT_EQ(attr(kMessageRow, kTextCol), 0x1A);

  wn_reset();
  show_work();
  EXPECT_TRUE(waits_for_key([] { copy_move_files(kAltC, FileTags); }));
  EXPECT_EQ(text(kTitleRow, kTextCol, 25), " COPY C:\\WORK\\OLD.TXT TO:");
  EXPECT_EQ(attr(kTitleRow, 17), 0x1E);  // window column 7

  wn_reset();
  show_work({0, 1});
  EXPECT_TRUE(waits_for_key([] { copy_move_files(kAltC, FileTags); }));
  EXPECT_EQ(text(kTitleRow, kTextCol, 27), " COPY THE TAGGED FILES TO: ");
  EXPECT_EQ(text(kMessageRow, kTextCol, 39), " Provide a Drive:\\Path.  ESC Cancels.  ");
}

TEST_F(CopyMoveTest, EscOrAnEmptyAnswerChangesNothing) {
  make_work();
  for (bool tagged : {false, true}) {
    for (const char* answer : {"\x1b", "\r", "NEW.TXT\x1b"}) {
      SCOPED_TRACE(std::string(tagged ? "tagged " : "") + answer);
      wn_reset();
      reset_globals();
      show_work(tagged ? std::initializer_list<int>{0} : std::initializer_list<int>{});
      VideoMemory before = Video;
      run(kAltM, answer);
      EXPECT_TRUE(same_screen(before, Video));
      EXPECT_EQ(ListView.selected, 1);
      EXPECT_EQ(ShellState.tagged_count, tagged ? 1 : 0);
      EXPECT_EQ(read_file(host_c("work/old.txt")), "old data");
      EXPECT_FALSE(exists(host_c("work/new.txt")));
    }
  }
}

// OLD.TXT copied with each answer: where it lands, or the error shown.
TEST_F(CopyMoveTest, SingleAnswerGivesTheDestination) {
  struct Case {
    const char* answer;
    const char* lands;    // host path inside the temporary folder, or ""
    const char* message;  // error at the last beep, or ""
    int pause;            // hundredths
  };
  const Case cases[] = {
      {"A:\r", "a/old.txt", "", 0},
      {"\\SUB\r", "c/sub/old.txt", "", 0},
      {"\\MISSING\r", "c/missing", "", 0},
      {"\\EMPTY\r", "c/empty/old.txt", "", 0},  // a folder, though it holds nothing
      {"NEW\r", "c/work/new", "", 0},
      {"NEW.BAK\r", "c/work/new.bak", "", 0},
      {".BAK\r", "", kNotUnique, 300},
      {"a:\\\r", "a/old.txt", "", 0},
  };
  make_work();
  make_dir(root + "/a");
  std::string map = "A=" + root + "/a;C=" + root + "/c";
  std::string error;
  ASSERT_TRUE(dos_set_drives(map.c_str(), (root + "/c").c_str(), &error)) << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    wn_reset();
    reset_globals();
    show_work();
    forget_pauses();
    int beeps = sound_beep_count();
    run(kAltC, c.answer);
    EXPECT_EQ(read_file(host_c("work/old.txt")), "old data");
    if (c.lands[0] != '\0') {
      EXPECT_EQ(read_file(root + "/" + c.lands), "old data");
      EXPECT_EQ(sound_beep_count(), beeps);
      std::remove((root + "/" + c.lands).c_str());
    } else {
      EXPECT_EQ(at_beep(kMessageRow), padded(c.message));
      EXPECT_EQ(sound_last_beep_screen().cells[kMessageRow][kTextCol].attr, 0x4E);
      EXPECT_EQ(paused(), c.pause);
      EXPECT_EQ(ListView.count, 2);
    }
  }
  EXPECT_TRUE(folder_empty(host_c("empty")));
}

TEST_F(CopyMoveTest, SameDriveMoveIsOneRenameAndRefreshes) {
  make_work();
  show_work();
  ino_t before = inode(host_c("work/old.txt"));
  run(kAltM, "\\SUB\r");
  EXPECT_FALSE(exists(host_c("work/old.txt")));
  EXPECT_EQ(inode(host_c("sub/old.txt")), before);
  EXPECT_EQ(ListView.count, 1);
  EXPECT_EQ(ListView.selected, 0);
  EXPECT_EQ(ListView.bar_row, 5);
}

TEST_F(CopyMoveTest, CrossDriveMoveCopiesThenDeletes) {
  make_work(true);
  show_work();
  ino_t before = inode(host_c("work/old.txt"));
  run(kAltM, "D:\r");
  EXPECT_FALSE(exists(host_c("work/old.txt")));
  EXPECT_EQ(read_file(host_d("old.txt")), "old data");
  EXPECT_NE(inode(host_d("old.txt")), before);
  EXPECT_EQ(ListView.count, 1);
}

TEST_F(CopyMoveTest, CrossDriveMoveKeepsTheSourceWhenTheCopyFails) {
  make_work(true);
  show_work();
  run(kAltM, "D:\\NOPE\\\r");
  EXPECT_EQ(read_file(host_c("work/old.txt")), "old data");
  EXPECT_EQ(at_beep(kMessageRow), padded(kNotFound));
  EXPECT_EQ(ListView.selected, 1);  // no refresh
}

// C:\SHM is a folder on another file system (/dev/shm beside /tmp), as a
// USB stick is inside C: when C: is the host's root.
class OtherFileSystemTest : public CopyMoveTest {
 protected:
  void SetUp() override {
    CopyMoveTest::SetUp();
    make_work(true);
    char tmpl[] = "/dev/shm/mivo-test-XXXXXX";
    struct stat here, there;
    if (mkdtemp(tmpl) == nullptr || stat(root.c_str(), &here) != 0 || stat(tmpl, &there) != 0 ||
        here.st_dev == there.st_dev) {
      GTEST_SKIP() << "no second file system beside " << root << " (/dev/shm)";
    }
    shm_ = tmpl;
    std::filesystem::create_directory_symlink(shm_, host_c("shm"));
  }
  void TearDown() override {
    std::error_code ec;
    if (!shm_.empty()) std::filesystem::remove_all(shm_, ec);
    CopyMoveTest::TearDown();
  }
  std::string on_shm(const std::string& name) const { return shm_ + "/" + name; }
  std::string shm_;
};

TEST_F(OtherFileSystemTest, MoveCopiesWithTheTimeStampThenDeletesTheSource) {
  int64_t stamp = local_time(2001, 7, 4, 9, 15, 30);
  write_file(host_c("work/old.txt"), "old data", stamp);
  show_work();
  run(kAltM, "\\SHM\\MOVED.TXT\r");
  EXPECT_FALSE(exists(host_c("work/old.txt")));
  EXPECT_EQ(read_file(on_shm("moved.txt")), "old data");
  struct stat st;
  ASSERT_EQ(stat(on_shm("moved.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, stamp);
  EXPECT_EQ(ListView.count, 1);  // read again

  // Tagged, into the folder: both go, the list is read again.
  write_file(host_c("work/a.txt"), "a");
  write_file(host_c("work/z.txt"), "z");
  show_list("C:\\WORK", "C:\\WORK\\*.*", {0, 1});
  run(kAltM, "C:\\SHM\r");
  EXPECT_EQ(read_file(on_shm("a.txt")), "a");
  EXPECT_EQ(read_file(on_shm("keep.txt")), "keep");
  EXPECT_FALSE(exists(host_c("work/a.txt")));
  EXPECT_FALSE(exists(host_c("work/keep.txt")));
  EXPECT_EQ(ListView.count, 1);
}

// A full disk, made with a file size limit; SIGXFSZ ignored so that the
// write comes back short instead of killing the process. Both are put back.
int limited_run(rlim_t bytes, const std::function<int()>& f) {
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  small.rlim_cur = bytes;
  sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  int status = f();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  return status;
}

// A move onto an existing file that runs out of disk, to another drive
// and to another file system of the same drive: MIVO says why, and the old
// destination and the source are both as they were, byte for byte.
TEST_F(OtherFileSystemTest, FailedMoveOntoAnExistingFileLosesNeither) {
  const std::string data(30000, 'x');
  const std::string old_destination = "the file that was there first, shorter";
  struct Case {
    const char* answer;
    std::string destination;  // host path
  };
  const Case cases[] = {{"D:\\OLD.TXT\rY", host_d("old.txt")}, {"\\SHM\\OLD.TXT\rY", on_shm("old.txt")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    write_file(host_c("work/old.txt"), data);
    write_file(c.destination, old_destination);
    wn_reset();
    reset_globals();
    show_work();
    out.clear();
    keys(c.answer);
    limited_run(15000, [] {
      copy_move_files(kAltM, FileTags);
      return 0;
    });
    EXPECT_EQ(at_beep(kMessageRow), padded(" CAN NOT WRITE OLD.TXT: the file is too large"));
    EXPECT_EQ(sound_last_beep_screen().cells[kMessageRow][kTextCol].attr, 0x4E);
    EXPECT_EQ(out, "");
    EXPECT_EQ(read_file(host_c("work/old.txt")), data);
    EXPECT_EQ(read_file(c.destination), old_destination);
    std::string folder = c.destination.substr(0, c.destination.rfind('/'));
    for (const auto& e : std::filesystem::directory_iterator(folder))
      EXPECT_EQ(e.path().filename(), "old.txt");  // no partial copy left
  }
}

TEST_F(CopyMoveTest, MoveOntoAFileThatMayNotBeReplacedKeepsBoth) {
  make_work();
  write_file(host_c("work/new.txt"), "read only");
  make_unwritable(host_c("work/new.txt"));
  show_list("C:\\WORK", "C:\\WORK\\*.*", {}, 2);
  run(kAltM, "NEW.TXT\rY");
  EXPECT_EQ(at_beep(kMessageRow), padded(kNotFound));
  EXPECT_EQ(read_file(host_c("work/new.txt")), "read only");
  EXPECT_EQ(read_file(host_c("work/old.txt")), "old data");
  make_writable(host_c("work/new.txt"));
}

TEST_F(CopyMoveTest, SameDriveCopyRefreshesAndCrossDriveCopyDoesNot) {
  make_work(true);
  show_work();
  run(kAltC, "NEW.TXT\r");
  EXPECT_EQ(read_file(host_c("work/new.txt")), "old data");
  EXPECT_EQ(ListView.count, 3);
  EXPECT_EQ(ListView.selected, 0);
  EXPECT_EQ(text(7, 18, 7), "NEW.TXT");

  wn_reset();
  show_list("C:\\WORK", "C:\\WORK\\*.*", {}, 2);
  VideoMemory before = Video;
  run(kAltC, "D:\r");
  EXPECT_EQ(read_file(host_d("old.txt")), "old data");
  EXPECT_EQ(ListView.count, 3);
  EXPECT_EQ(ListView.selected, 2);
  EXPECT_TRUE(same_screen(before, Video));
}

TEST_F(CopyMoveTest, ProgressLineNamesTheVerb) {
  struct Case {
    int scan;
    const char* answer;
    const char* progress;
  };
  // Onto a file that may not be replaced or into a missing folder, which
  // fails, so the line is seen at the beep.
  const Case cases[] = {
      {kAltM, "KEEP.TXT\rY", " RENAMING C:\\WORK\\OLD.TXT to C:\\WORK\\KEEP.TXT "},
      {kAltM, "\\NOSUCH\\NEW\r", " MOVING C:\\WORK\\OLD.TXT to C:\\NOSUCH\\NEW "},
      {kAltC, "NOSUCH\\NEW\r", " COPYING C:\\WORK\\OLD.TXT to C:NOSUCH\\NEW "},
  };
  make_work();
  make_unwritable(host_c("work/keep.txt"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    wn_reset();
    show_work();
    run(c.scan, c.answer);
    EXPECT_EQ(at_beep(kTitleRow), padded(c.progress));
    EXPECT_EQ(sound_last_beep_screen().cells[kTitleRow][kTextCol].attr, 0x0E);
    EXPECT_EQ(at_beep(kMessageRow), padded(kNotFound));
    EXPECT_EQ(read_file(host_c("work/old.txt")), "old data");
  }
}

// An empty folder is a folder: a copy and a move of one file go into it,
// by an answer from the root and by one relative to the listed folder.
TEST_F(CopyMoveTest, ASingleCopyOrMoveGoesIntoAnEmptyFolder) {
  make_work();
  show_work();
  run(kAltC, "\\EMPTY\r");
  EXPECT_EQ(read_file(host_c("empty/old.txt")), "old data");
  EXPECT_EQ(read_file(host_c("work/old.txt")), "old data");
  show_work();
  run(kAltM, "EMPTY\r");
  EXPECT_EQ(read_file(host_c("work/empty/old.txt")), "old data");
  EXPECT_FALSE(exists(host_c("work/old.txt")));
  EXPECT_EQ(sound_beep_count(), 0);
}

TEST_F(CopyMoveTest, RootListedRenamesWithinTheRoot) {
  write_file(host_c("old.txt"), "old data");
  write_file(host_c("other.txt"), "other");
  show_list("C:\\", "C:\\*.*", {}, 0);
  ino_t before = inode(host_c("old.txt"));
  run(kAltM, "NEW.TXT\r");
  EXPECT_EQ(ListDir.c_str(), std::string("C:"));
  EXPECT_FALSE(exists(host_c("old.txt")));
  EXPECT_EQ(inode(host_c("new.txt")), before);
}

TEST_F(CopyMoveTest, OverwriteQuestionAndItsAnswers) {
  struct Case {
    std::function<void()> answer;
    bool overwritten;
  };
  const std::vector<Case> cases = {
      {[] { keyboard_push('Y'); }, true},
      {[] { keyboard_push('y'); }, true},
      {[] { keyboard_push('N'); }, false},
      {[] { keyboard_push(27); }, false},
      {[] { keyboard_push_ext(kScanDown); }, false},
      {[] { keyboard_push_ext(121); }, false},  // Alt-2: scan code 'y'
  };
  make_work();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    write_file(host_c("work/new.txt"), "a longer file that was here first");
    wn_reset();
    show_list("C:\\WORK", "C:\\WORK\\*.*", {}, 2);
    keys("NEW.TXT\r");
    cases[i].answer();
    copy_move_files(kAltC, FileTags);
    EXPECT_EQ(keyboard_pending(), 0);
    EXPECT_EQ(at_beep(kQuestionRow), padded(" C:\\WORK\\NEW.TXT ALREADY EXISTS!"));
    EXPECT_EQ(at_beep(kMessageRow), padded(" Overwrite it? (Y/N) "));
    EXPECT_EQ(sound_last_beep_screen().cells[kQuestionRow][kTextCol].attr, 0x4E);
    EXPECT_EQ(read_file(host_c("work/new.txt")),
              cases[i].overwritten ? "old data" : "a longer file that was here first");
    EXPECT_EQ(read_file(host_c("work/old.txt")), "old data");
  }

  // A move over the file it was allowed to replace.
  wn_reset();
  show_list("C:\\WORK", "C:\\WORK\\*.*", {}, 2);
  run(kAltM, "NEW.TXT\rY");
  EXPECT_EQ(read_file(host_c("work/new.txt")), "old data");
  EXPECT_FALSE(exists(host_c("work/old.txt")));
}

// Every way of naming the highlighted file itself is refused and the file
// stays; a second drive letter on the same folder is the same file too.
TEST_F(CopyMoveTest, SingleDestinationThatIsTheSourceIsRefused) {
  make_work(false, "work");
  std::string alias = "C=" + root + "/c;E=" + root + "/c/work";
  const char* same_drive[] = {"\\WORK\\OLD.TXT\r", "C:\\WORK\\.\\OLD.TXT\r", ".\\OLD.TXT\r",
                              "..\\WORK\\OLD.TXT\r", "\\WORK\\..\\WORK\\OLD.TXT\r", "\\WORK\r",
                              ".\r", "C:\\WORK\\\r"};
  const char* other_drive[] = {"E:\r", "E:\\OLD.TXT\r"};
  auto check = [&](const char* answer) {
    for (int scan : {kAltM, kAltC}) {
      SCOPED_TRACE(std::string(answer) + (scan == kAltM ? " move" : " copy"));
      wn_reset();
      show_work();
      forget_pauses();
      keyboard_script_begin();
      keys(answer);
      key('Y');  // a yes to the overwrite question that must not come
      ASSERT_NO_THROW(copy_move_files(scan, FileTags));
      EXPECT_EQ(keyboard_pending(), 1);
      EXPECT_EQ(at_beep(kMessageRow), padded(kNotUnique));
      EXPECT_EQ(paused(), 300);
      EXPECT_EQ(read_file(host_c("work/old.txt")), "old data");
      EXPECT_EQ(ListView.selected, 1);
    }
  };
  for (const char* answer : same_drive) check(answer);
  std::string error;
  ASSERT_TRUE(dos_set_drives(alias.c_str(), (root + "/c").c_str(), &error)) << error;
  for (const char* answer : other_drive) check(answer);
}

TEST_F(CopyMoveTest, LongPathsStayInsideThePrompt) {
  map_drives(true);
  const std::string dir = "c/projects/clients/reports/quarters";
  write_file(root + "/" + dir + "/summary.txt", "sum");
  show_list("C:\\PROJECTS\\CLIENTS\\REPORTS\\QUARTERS", "C:\\PROJECTS\\CLIENTS\\REPORTS\\QUARTERS\\*.*");
  VideoMemory before = Video;
  run(kAltM, "\x1b");
  EXPECT_TRUE(same_screen(before, Video));
  run(kAltC, "D:\\ARCHIVE.TXT\r");  // another drive: no refresh
  EXPECT_EQ(read_file(host_d("archive.txt")), "sum");
  EXPECT_TRUE(same_screen(before, Video));
}

class TaggedCopyMoveTest : public CopyMoveTest {
 protected:
  // C:\WORK holds A.TXT, B.TXT, C.TXT and KEEP.TXT.
  void make_abc(bool with_d = true) {
    map_drives(with_d);
    for (const char* n : {"a", "b", "c"}) write_file(host_c(std::string("work/") + n + ".txt"), n);
    write_file(host_c("work/keep.txt"), "keep");
  }
  void show_abc(std::initializer_list<int> tagged) { show_list("C:\\WORK", "C:\\WORK\\*.*", tagged, 3); }
  bool nothing_tagged() const {
    for (int i = 0; i < 1000; ++i)
      if (FileTags.flags[i] != 0) return false;
    return ShellState.tagged_count == 0;
  }
};

TEST_F(TaggedCopyMoveTest, CopiesEachTaggedFileToADrive) {
  make_abc();
  show_abc({0, 2});
  run(kAltC, "D:\r");
  EXPECT_EQ(read_file(host_d("a.txt")), "a");
  EXPECT_EQ(read_file(host_d("c.txt")), "c");
  EXPECT_FALSE(exists(host_d("b.txt")));
  EXPECT_EQ(read_file(host_c("work/a.txt")), "a");
  EXPECT_TRUE(nothing_tagged());
  EXPECT_EQ(ListView.selected, 0);
}

TEST_F(TaggedCopyMoveTest, MoveToABackslashPathCopiesAndDeletes) {
  make_abc();
  make_dir(host_c("backup"));
  show_abc({0, 1});
  ino_t a = inode(host_c("work/a.txt"));
  run(kAltM, "\\BACKUP\r");
  EXPECT_FALSE(exists(host_c("work/a.txt")));
  EXPECT_FALSE(exists(host_c("work/b.txt")));
  EXPECT_EQ(read_file(host_c("backup/a.txt")), "a");
  EXPECT_EQ(read_file(host_c("backup/b.txt")), "b");
  EXPECT_NE(inode(host_c("backup/a.txt")), a);
  EXPECT_TRUE(nothing_tagged());
  EXPECT_EQ(ListView.count, 2);
}

TEST_F(TaggedCopyMoveTest, SameDriveTaggedMoveRenames) {
  make_abc();
  make_dir(host_c("backup"));
  show_abc({2});
  ino_t c = inode(host_c("work/c.txt"));
  run(kAltM, "C:\\BACKUP\r");
  EXPECT_EQ(inode(host_c("backup/c.txt")), c);
  EXPECT_FALSE(exists(host_c("work/c.txt")));
}

TEST_F(TaggedCopyMoveTest, DeclinedOverwriteLeavesThatFileUntaggedAndUntouched) {
  make_abc();
  write_file(host_d("b.txt"), "old b");
  show_abc({0, 1, 2});
  keys("D:\rN");
  copy_move_files(kAltC, FileTags);
  EXPECT_EQ(at_beep(kQuestionRow), padded(" D:\\B.TXT ALREADY EXISTS! "));
  EXPECT_EQ(read_file(host_d("b.txt")), "old b");
  EXPECT_EQ(read_file(host_d("a.txt")), "a");
  EXPECT_EQ(read_file(host_d("c.txt")), "c");
  EXPECT_TRUE(nothing_tagged());

  wn_reset();
  show_abc({1});
  keys("D:\r");
  ext(kScanUp);
  copy_move_files(kAltC, FileTags);
  EXPECT_EQ(keyboard_pending(), 0);
  EXPECT_EQ(read_file(host_d("b.txt")), "old b");

  wn_reset();
  show_abc({1});
  run(kAltC, "D:\rY");
  EXPECT_EQ(read_file(host_d("b.txt")), "b");
}

TEST_F(TaggedCopyMoveTest, FailedCopyStopsTheBatchWithoutRefresh) {
  make_abc();
  show_abc({0, 1});
  run(kAltC, "D:\\NOPE\r");
  EXPECT_EQ(at_beep(kMessageRow), padded(kNotFound));
  EXPECT_EQ(ShellState.tagged_count, 2);
  EXPECT_EQ(FileTags.flags[1], 1);
  EXPECT_EQ(ListView.selected, 3);
  EXPECT_EQ(text(1, 77, 3), " T ");
}

// A batch that a full disk stops at its second file: the first arrives
// whole (a move's source goes only then), the second and third are as they
// were, still tagged, and no hidden file is left. Over a file with a second
// name, written in place, the old bytes stay in both names.
TEST_F(TaggedCopyMoveTest, AFullDiskStopsTheBatchWithEveryFileWholeAndNothingLeft) {
  struct Case {
    const char* what;
    int scan;
    const char* answer;
    const char* folder;  // host folder the files go to, in c/
    bool linked_big;     // BIG.BIN is there already, with a second name
  };
  const Case cases[] = {
      {"copy", kAltC, "D:\r", "", false},
      {"copy over a linked file", kAltC, "D:\rY", "", true},
      {"move", kAltM, "\\BACKUP\r", "backup", false},
  };
  const std::string big(30000, 'b');
  const std::string old_big = "the old big file";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::filesystem::remove_all(root);
    map_drives(true);
    write_file(host_c("work/a.txt"), "a");
    write_file(host_c("work/big.bin"), big);
    write_file(host_c("work/c.txt"), "c");
    std::string to = k.folder[0] != '\0' ? host_c(k.folder) : host_d("");
    make_dir(to);
    std::vector<std::string> left = {"a.txt"};
    if (k.linked_big) {
      write_file(to + "/big.bin", old_big);
      std::filesystem::create_hard_link(to + "/big.bin", to + "/twin.bin");
      left = {"a.txt", "big.bin", "twin.bin"};
    }
    wn_reset();
    reset_globals();
    show_list("C:\\WORK", "C:\\WORK\\*.*", {0, 1, 2}, 0);
    keys(k.answer);
    limited_run(15000, [&] {
      copy_move_files(k.scan, FileTags);
      return 0;
    });
    EXPECT_EQ(at_beep(kMessageRow), padded(" CAN NOT WRITE BIG.BIN: the file is too large"));
    EXPECT_EQ(names_in(to), left);
    EXPECT_EQ(read_file(to + "/a.txt"), "a");
    if (k.linked_big) {
      EXPECT_EQ(read_file(to + "/big.bin"), old_big);
      EXPECT_EQ(read_file(to + "/twin.bin"), old_big);
    }
    EXPECT_EQ(exists(host_c("work/a.txt")), k.scan == kAltC);
    EXPECT_EQ(read_file(host_c("work/big.bin")), big);
    EXPECT_EQ(read_file(host_c("work/c.txt")), "c");
    EXPECT_EQ(FileTags.flags[0], 0);
    EXPECT_EQ(FileTags.flags[1], 1);
    EXPECT_EQ(FileTags.flags[2], 1);
    EXPECT_EQ(ShellState.tagged_count, 2);
  }
}

// A file with a second name is overwritten in place, at once, in a batch
// whose other files wait for its commit: each is untagged once it is
// there, and a move's source goes only then.
TEST_F(TaggedCopyMoveTest, AnOverwriteInPlaceInABatchEndsAsTheOthersDo) {
  make_abc();
  write_file(host_d("b.txt"), "old b");
  std::filesystem::create_hard_link(host_d("b.txt"), host_d("twin.txt"));
  show_abc({0, 1, 2});
  run(kAltM, "D:\rY");
  for (const char* n : {"a", "b", "c"}) {
    EXPECT_EQ(read_file(host_d(std::string(n) + ".txt")), n);
    EXPECT_FALSE(exists(host_c(std::string("work/") + n + ".txt")));
  }
  EXPECT_EQ(read_file(host_d("twin.txt")), "b");
  EXPECT_EQ(names_in(host_d("")), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "twin.txt"}));
  EXPECT_TRUE(nothing_tagged());
}

// backup-2020.arc to backup-2023.arc are listed as BACKUP~1.ARC to ~4,
// and every move out of the folder renumbers the rest.
class AliasMoveTest : public TaggedCopyMoveTest {
 protected:
  void make_backups() {
    map_drives(true);
    make_dir(host_c("dest"));
    for (int year = 2020; year <= 2023; ++year)
      write_file(host_c("work/backup-" + std::to_string(year) + ".arc"), std::to_string(year),
                 local_time(year, 1, 1, 12, 0, 0));
  }
};

TEST_F(AliasMoveTest, TaggedMoveTakesExactlyTheTaggedFiles) {
  struct Case {
    const char* answer;
    std::string folder;  // host folder the files go to
  };
  const Case cases[] = {
      {"C:\\DEST\r", "c/dest"},  // renames
      {"\\DEST\r", "c/dest"},    // copies and deletes
      {"D:\r", "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    make_backups();
    wn_reset();
    reset_globals();
    show_list("C:\\WORK", "C:\\WORK\\*.*", {0, 1, 3});
    ASSERT_EQ(text(7, 18, 12), "BACKUP~2.ARC");
    run(kAltM, c.answer);
    EXPECT_EQ(names_in(host_c("work")), std::vector<std::string>{"backup-2022.arc"});
    std::string to = root + "/" + c.folder + "/";
    // Each under its own host name, not the alias it was listed by.
    EXPECT_EQ(names_in(to), (std::vector<std::string>{"backup-2020.arc", "backup-2021.arc", "backup-2023.arc"}));
    EXPECT_EQ(read_file(to + "backup-2020.arc"), "2020");
    EXPECT_EQ(read_file(to + "backup-2021.arc"), "2021");
    EXPECT_EQ(read_file(to + "backup-2023.arc"), "2023");
    EXPECT_TRUE(nothing_tagged());
    std::filesystem::remove_all(to);
    std::filesystem::remove_all(host_c("work"));
  }
}

// A listed file that is gone by the time of the command is skipped with a
// message; the file that has its alias now is never taken in its place,
// and the other tagged file still goes.
TEST_F(AliasMoveTest, AListedFileThatIsGoneIsSkippedNeverAnotherInItsPlace) {
  make_backups();
  show_list("C:\\WORK", "C:\\WORK\\*.*", {0, 2});
  std::remove(host_c("work/backup-2020.arc").c_str());  // BACKUP~1.ARC is 2021 now
  int beeps = sound_beep_count();
  run(kAltM, "C:\\DEST\r");
  EXPECT_EQ(sound_beep_count(), beeps + 1);
  EXPECT_EQ(at_beep(kMessageRow), padded(" BACKUP~1.ARC IS GONE OR CHANGED, SKIPPED."));
  EXPECT_EQ(sound_last_beep_screen().cells[kMessageRow][kTextCol].attr, 0x4E);
  EXPECT_EQ(names_in(host_c("dest")), std::vector<std::string>{"backup-2022.arc"});
  EXPECT_EQ(names_in(host_c("work")), (std::vector<std::string>{"backup-2021.arc", "backup-2023.arc"}));
  EXPECT_TRUE(nothing_tagged());
}

TEST_F(TaggedCopyMoveTest, FileSpecifiersAreRejected) {
  make_abc();
  for (const char* answer : {"D:\\X.Y\r", "*\r", "D:\\?\r"}) {
    SCOPED_TRACE(answer);
    wn_reset();
    reset_globals();
    show_abc({0, 1});
    keys(answer);
    ext(kScanLeft);
    copy_move_files(kAltC, FileTags);
    EXPECT_EQ(keyboard_pending(), 0);
    const VideoMemory& seen = sound_last_beep_screen();
    EXPECT_EQ(at_beep(kTitleRow), padded(" RESPONSE REJECTED!  FILE SPECIFIERS ARE NOT ALLOWED!"));
    EXPECT_EQ(at_beep(kMessageRow), padded(" Acceptable responses are...  d:, \\path, or d:\\path"));
    EXPECT_EQ(seen.cells[kTitleRow][kTextCol].attr, 0x1E);
    EXPECT_EQ(screen_text(seen, 2, 26, 27), " Press any key to continue ");
    EXPECT_EQ(seen.cells[2][26].attr, 0x97);
    EXPECT_EQ(ShellState.tagged_count, 2);
      EXPECT_FALSE(exists(host_d("a.txt")));
  }
}

TEST_F(TaggedCopyMoveTest, TaggedDestinationThatIsTheSourceIsRefused) {
  make_abc(false);
  std::string alias = "C=" + root + "/c;E=" + root + "/c/work";
  std::string error;
  ASSERT_TRUE(dos_set_drives(alias.c_str(), (root + "/c").c_str(), &error)) << error;
  for (const char* answer : {"C:\\WORK\r", "\\WORK\r", "C:\\WORK\\\r", "WORK\r", "E:\r", "E:\\\r"}) {
    for (int scan : {kAltM, kAltC}) {
      SCOPED_TRACE(std::string(answer) + (scan == kAltM ? " move" : " copy"));
      wn_reset();
      show_abc({0});
      forget_pauses();
      keyboard_script_begin();
      keys(answer);
      key('Y');  // a yes to the overwrite question that must not come
      ASSERT_NO_THROW(copy_move_files(scan, FileTags));
      EXPECT_EQ(keyboard_pending(), 1);
      EXPECT_EQ(at_beep(kMessageRow), padded(kToItself));
      EXPECT_EQ(paused(), 300);
      EXPECT_EQ(read_file(host_c("work/a.txt")), "a");
    }
  }
}

}  // namespace

// A file listed by an alias is copied or moved under its own host name
// whenever the name comes from the source.
class HostNameTest : public TaggedCopyMoveTest {};

TEST_F(HostNameTest, CopiesAndMovesKeepTheHostNames) {
  struct Case {
    int scan;
    bool tagged;
    const char* answer;
    std::string folder;  // where they land, inside the temporary folder
  };
  const Case cases[] = {
      {kAltC, false, "C:\\DEST\r", "c/dest"}, {kAltM, false, "C:\\DEST\r", "c/dest"},  // a rename
      {kAltC, false, "D:\r", "d"},            {kAltM, false, "D:\r", "d"},
      {kAltC, true, "C:\\DEST\r", "c/dest"},  {kAltM, true, "C:\\DEST\r", "c/dest"},
      {kAltM, true, "\\DEST\r", "c/dest"},    {kAltC, true, "D:\r", "d"},
  };
  const std::vector<std::string> sources = {"my thesis backup.arc", "part number 1.arc", "part number 2.arc"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scan == kAltM ? "move " : "copy ") + (c.tagged ? "tagged " : "") + c.answer);
    std::filesystem::remove_all(root + "/c");
    std::filesystem::remove_all(root + "/d");
    make_dir(root + "/c");
    make_dir(root + "/d");
    map_drives(true);
    for (const std::string& name : sources) write_file(host_c("work/" + name), name);
    write_file(host_c("dest/keep.txt"), "keep");  // a folder that holds a file
    write_file(host_c("work/stays.txt"), "");     // the list is never left empty
    wn_reset();
    reset_globals();
    show_list("C:\\WORK", "C:\\WORK\\*.*", c.tagged ? std::initializer_list<int>{0, 1, 2} : std::initializer_list<int>{},
              1);
    ASSERT_EQ(text(7, 18, 12), "PARTNU~1.ARC");
    run(c.scan, c.answer);
    std::string to = root + "/" + c.folder + "/";
    const std::vector<std::string> moved =
        c.tagged ? sources : std::vector<std::string>{"part number 1.arc"};
    for (const std::string& name : moved) EXPECT_EQ(read_file(to + name), name);
    for (const std::string& name : names_in(to))
      EXPECT_EQ(name.find('~'), std::string::npos) << name;
    EXPECT_EQ(exists(host_c("work/part number 1.arc")), c.scan == kAltC);
  }
}

// report-february.arc in A and report-march.arc in B are both REPORT~1.ARC
// in their folders: February copied into B arrives under its own name and
// March stays. Typed, B's alias does mean March, and the question says so.
TEST_F(HostNameTest, AnAliasInTheDestinationNeverStandsForTheFileWritten) {
  for (bool tagged : {false, true}) {
    SCOPED_TRACE(tagged);
    std::filesystem::remove_all(root + "/c");
    map_drives();
    write_file(host_c("a/report-february.arc"), "february");
    write_file(host_c("b/report-march.arc"), "march");
    wn_reset();
    reset_globals();
    show_list("C:\\A", "C:\\A\\*.*", tagged ? std::initializer_list<int>{0} : std::initializer_list<int>{}, 0);
    ASSERT_EQ(text(6, 18, 12), "REPORT~1.ARC");
    int beeps = sound_beep_count();
    run(kAltC, "C:\\B\r");
    EXPECT_EQ(sound_beep_count(), beeps);  // nothing to overwrite: no question
    EXPECT_EQ(names_in(host_c("b")), (std::vector<std::string>{"report-february.arc", "report-march.arc"}));
    EXPECT_EQ(read_file(host_c("b/report-march.arc")), "march");
    EXPECT_EQ(read_file(host_c("b/report-february.arc")), "february");
  }
  // The same copy again: now the file it would replace is February's copy,
  // which came after March and took the next number in B.
  wn_reset();
  show_list("C:\\A", "C:\\A\\*.*", {}, 0);
  run(kAltC, "C:\\B\rN");
  EXPECT_EQ(at_beep(kQuestionRow), padded(" C:\\B\\REPORT~2.ARC ALREADY EXISTS!"));
  // Typed by the name March has in B.
  wn_reset();
  show_list("C:\\A", "C:\\A\\*.*", {}, 0);
  run(kAltC, "C:\\B\\REPORT~1.ARC\rN");
  EXPECT_EQ(at_beep(kQuestionRow), padded(" C:\\B\\REPORT~1.ARC ALREADY EXISTS!"));
  EXPECT_EQ(read_file(host_c("b/report-march.arc")), "march");
}

// .backup.arc is hidden and shows as BACKUP~1.ARC: a copy that would
// replace it asks first, and one under its own name leaves it alone.
TEST_F(HostNameTest, AHiddenFileIsNeverReplacedWithoutAQuestion) {
  map_drives();
  write_file(host_c("a/backup copy.arc"), "new");
  write_file(host_c("b/.backup.arc"), "hidden");
  write_file(host_c("b/other.txt"), "other");
  show_list("C:\\A", "C:\\A\\*.*", {}, 0);
  run(kAltC, "C:\\B\\BACKUP~1.ARC\rN");
  EXPECT_EQ(at_beep(kQuestionRow), padded(" C:\\B\\BACKUP~1.ARC ALREADY EXISTS!"));
  EXPECT_EQ(read_file(host_c("b/.backup.arc")), "hidden");

  for (bool tagged : {false, true}) {
    wn_reset();
    show_list("C:\\A", "C:\\A\\*.*", tagged ? std::initializer_list<int>{0} : std::initializer_list<int>{}, 0);
    int beeps = sound_beep_count();
    run(kAltC, "C:\\B\r");
    EXPECT_EQ(sound_beep_count(), beeps);
    EXPECT_EQ(read_file(host_c("b/.backup.arc")), "hidden");
    EXPECT_EQ(read_file(host_c("b/backup copy.arc")), "new");
    std::remove(host_c("b/backup copy.arc").c_str());
  }
}

mode_t mode_of(const std::string& host_path) {
  struct stat st;
  return stat(host_path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A new copy gets the source's bits; an overwrite keeps the old file's, as
// cp does.
TEST_F(CopyMoveTest, ACopyGetsTheSourcesBitsAndAnOverwriteKeepsTheOldOnes) {
  make_work(true);
  chmod(host_c("work/old.txt").c_str(), 0600);
  show_work();
  run(kAltC, "D:\r");
  EXPECT_EQ(read_file(host_d("old.txt")), "old data");
  EXPECT_EQ(mode_of(host_d("old.txt")), 0600u);

  write_file(host_d("open.txt"), "readable by all");
  chmod(host_d("open.txt").c_str(), 0644);
  show_work();
  run(kAltC, "D:\\OPEN.TXT\rY");
  EXPECT_EQ(read_file(host_d("open.txt")), "old data");
  EXPECT_EQ(mode_of(host_d("open.txt")), 0644u);

  chmod(host_c("work/old.txt").c_str(), 0751);  // never wider than the source, never narrowed by a umask
  show_work();
  run(kAltC, "D:\\EXEC.TXT\r");
  EXPECT_EQ(mode_of(host_d("exec.txt")), 0751u);
}

TEST_F(OtherFileSystemTest, AMoveKeepsThePermissionBits) {
  chmod(host_c("work/old.txt").c_str(), 0600);
  show_work();
  run(kAltM, "\\SHM\\MOVED.TXT\r");
  EXPECT_EQ(read_file(on_shm("moved.txt")), "old data");
  EXPECT_EQ(mode_of(on_shm("moved.txt")), 0600u);
}

// The source folder may not be written: the copy is made, the source stays,
// and the move says so, as D does.
TEST_F(OtherFileSystemTest, AMovedSourceThatCannotBeDeletedSaysSo) {
  for (bool tagged : {false, true}) {
    SCOPED_TRACE(tagged);
    std::filesystem::remove(on_shm("old.txt"));
    write_file(on_shm("other.txt"), "");  // \\SHM holds a file: a folder
    chmod(host_c("work").c_str(), 0755);
    show_list("C:\\WORK", "C:\\WORK\\*.*", tagged ? std::initializer_list<int>{1} : std::initializer_list<int>{}, 1);
    chmod(host_c("work").c_str(), 0555);
    keys("\\SHM\r");
    int seen = as_normal_user({root, shm_}, [] {
      copy_move_files(kAltM, FileTags);
      const VideoMemory& v = sound_last_beep_screen();
      return screen_text(v, kMessageRow, kTextCol, 36) == "* UNABLE TO DELETE C:\\WORK\\OLD.TXT *" &&
             v.cells[kMessageRow][kTextCol].attr == 0x4E;
    });
    chmod(host_c("work").c_str(), 0755);
    if (seen < 0) GTEST_SKIP() << "cannot run as a user without privileges";
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(read_file(on_shm("old.txt")), "old data");
    EXPECT_EQ(read_file(host_c("work/old.txt")), "old data");
  }
}
