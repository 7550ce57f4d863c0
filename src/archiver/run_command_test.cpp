/*
 * Checks how command lines reach the interpreter, how tagged entries are split into lines, and how
 * work folders come and go. Tests that look at lines let the fixture's interpreter log them and
 * read them back with commands(); tests of endings put another program in COMSPEC and compare the
 * text on the normal screen. Where a message waits for a key, the key is queued before the call.
 */
#include "archiver/run_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archiver/archiver_test_fixture.h"
#include "dos/names.h"
#include "dos/paths.h"
#include "dos/scratch.h"
#include "screen/keyboard.h"

namespace {

using RunCommandTest = ArchiverTest;

// The line is full of what a shell would act on. "2 /c" in the log means two arguments, /c and the
// whole line, and the absence of X and Y shows that nothing expanded or redirected it.
TEST_F(RunCommandTest, HandsTheLineAsOneArgumentAfterSlashC) {
  const char* line = "PKARC -D C:\\A.ARC $(touch X) ; rm -rf * | > Y";
  EXPECT_EQ(run_command(line), 0);
  EXPECT_EQ(commands(), std::vector<std::string>{line});
  EXPECT_EQ(argv_log(), std::vector<std::string>{"2 /c"});
  EXPECT_FALSE(exists(root + "/X"));
  EXPECT_FALSE(exists(root + "/Y"));
}

// 123 characters still run; at 124 the line is refused whole, not cut, so only the first reaches
// the log.
TEST_F(RunCommandTest, LengthLimitIs123) {
  std::string fits(123, 'A');
  std::string too_long(124, 'B');
  EXPECT_EQ(run_command(fits.c_str()), 0);
  EXPECT_EQ(run_command(too_long.c_str()), -1);
  EXPECT_EQ(commands(), std::vector<std::string>{fits});
}

// Without an interpreter run_line turns the line down before it suspends the terminal, so nothing
// is logged and the caller gets -1.
TEST_F(RunCommandTest, NoComspecRunsNothing) {
  unsetenv("COMSPEC");
  EXPECT_EQ(run_command("LIST C:\\A.TXT"), -1);
  setenv("COMSPEC", "", 1);
  EXPECT_EQ(run_command("LIST C:\\A.TXT"), -1);
  EXPECT_TRUE(commands().empty());
}

// 0 means only that the line was handed over. A program that fails and an interpreter that cannot
// start both give 0; a caller that needs the outcome uses run_command_ok.
TEST_F(RunCommandTest, ResultIsZeroWhateverTheProgramDid) {
  setenv("COMSPEC", "/bin/false", 1);
  EXPECT_EQ(run_command("PKARC"), 0);
  setenv("COMSPEC", (root + "/no-such-interpreter").c_str(), 1);
  EXPECT_EQ(run_command("PKARC"), 0);
}

TEST_F(RunCommandTest, AnInterpreterThatCannotStartSaysWhy) {
  write_file(root + "/not-a-program", "text\n");
  struct Case {
    std::string comspec;
    const char* why;
  };
  // A file without execute permission and a path that does not exist: dos_exec returns a status
  // below 0, and its positive value picks the words.
  for (const Case& c : {Case{root + "/not-a-program", "permission denied"},
                        Case{root + "/no-such-interpreter", "no such file or directory"}}) {
    SCOPED_TRACE(c.comspec);
    setenv("COMSPEC", c.comspec.c_str(), 1);
    out.clear();
    keys(" ");
    EXPECT_EQ(run_command("PKARC"), 0);
    EXPECT_EQ(out, "mivo: cannot run " + c.comspec + ": " + c.why + "\nPress any key to return to MIVO.\n");
    // The one queued key is gone, so the message did wait for it.
    EXPECT_EQ(keyboard_pending(), 0);
  }
}

// Covers each branch of status_in_words and its edges. 153 is 128 + 25, the file-size signal, and
// 143 is 128 + 15. 28 has words as a full disk while 27 has none, and 200 has none because 200 -
// 128 = 72 is beyond the last signal number.
TEST_F(RunCommandTest, AToolEndedByASignalOrAFullDiskIsSaidInWords) {
  struct Ending {
    const char* script;  // what the interpreter does
    const char* shown;
  };
  const std::vector<Ending> endings = {
      // A real file-size limit: the write past it raises SIGXFSZ.
      {"ulimit -f 1; exec dd if=/dev/zero of=\"$0.big\" bs=4096 count=4 2>/dev/null",
       "status 153 (the file-size limit was reached).\n"},
      {"kill -TERM $$", "status 143 (interrupted).\n"},
      {"kill -HUP $$", "status 129 (interrupted).\n"},
      {"kill -INT $$", "status 130 (interrupted).\n"},
      {"kill -KILL $$", "status 137 (killed by signal 9: Killed).\n"},
      {"kill -USR1 $$", "status 138 (killed by signal 10: User defined signal 1).\n"},
      // A tool passes on the signal that ended its own child as 128 + it.
      {"exit 152", "status 152 (killed by signal 24: CPU time limit exceeded).\n"},
      {"exit 28", "status 28 (the disk is full).\n"},
      {"exit 27", "status 27. "},
      {"exit 200", "status 200. "},
  };
  const std::string comspec = root + "/ending.sh";
  // Where there are words, shown ends with a newline, as the request for a key then has a line of
  // its own; without words it ends with a space and the request follows on the same line.
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.script);
    write_file(comspec, std::string("#!/bin/sh\n") + e.script + "\n");
    chmod_x(comspec);
    setenv("COMSPEC", comspec.c_str(), 1);
    out.clear();
    keys(" ");
    EXPECT_EQ(run_command("PKARC"), 0);
    EXPECT_EQ(out, std::string("The command ended with ") + e.shown + "Press any key to return to MIVO.\n");
  }
}

// Two keys are queued and the failing command takes one. The command that ends well prints nothing
// and reads nothing, so the second key is still there.
TEST_F(RunCommandTest, AFailingCommandIsShownUntilAKey) {
  keys("xy");
  setenv("COMSPEC", "/bin/false", 1);
  EXPECT_EQ(run_command("PKARC"), 0);
  EXPECT_EQ(out, "The command ended with status 1. Press any key to return to MIVO.\n");
  EXPECT_EQ(keyboard_pending(), 1);
  out.clear();
  setenv("COMSPEC", "/bin/true", 1);
  EXPECT_EQ(run_command("PKARC"), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(keyboard_pending(), 1);
}

TEST_F(RunCommandTest, ResetTextModeWritesTheModeSequence) {
  reset_text_mode();
  EXPECT_EQ(out, "\x1b[=3h");
}

// ---------------------------------------------------------------- batches

std::string name_of(int i) {
  // With two digits the name has 12 characters for 0 to 99, the longest that 8.3 allows, and fits
  // buf with its ending zero.
  char buf[16];
  std::snprintf(buf, sizeof buf, "MEMBER%02d.TXT", i);
  return buf;
}

// With no tags not even the bare prefix is run.
TEST_F(RunCommandTest, BatchesRunNothingWithoutTags) {
  set_file_entries({"A.C", "B.C"});
  run_tagged_name_batches(FileTags, "PKARC -D C:\\A.ARC");
  run_tagged_path_batches(FileTags, "PKARC -oct A C:\\A.ARC", "C:\\WORK");
  EXPECT_TRUE(commands().empty());
}

// Each name adds 13 characters. A line takes another name only while it is below 100: five names
// make 95, so a sixth is added, and at 108 the batch ends although a seventh, at 121, would still
// be within 123. The last four make 30 + 52 = 82.
TEST_F(RunCommandTest, FortyTwelveCharacterNamesMakeSixBatchesOfSixAndOneOfFour) {
  set_modes({ShellMode::Archive});
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back(name_of(i));
  set_member_entries(names);
  for (int i = 0; i < 40; ++i) MemberTags.flags[i] = 1;
  const std::string prefix = "PKXARC -X C:\\ARCS\\DATA.ARC D:\\";  // 30 characters
  ASSERT_EQ(prefix.size(), 30u);

  run_tagged_name_batches(MemberTags, prefix.c_str());

  std::vector<std::string> lines = commands();
  ASSERT_EQ(lines.size(), 7u);
  // The tails joined together must equal the whole list, which shows that no name is lost,
  // repeated or out of order where one batch ends and the next begins.
  std::string all;
  for (size_t b = 0; b < lines.size(); ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(lines[b].size(), b < 6 ? 108u : 82u);
    ASSERT_EQ(lines[b].substr(0, 30), prefix);
    all += lines[b].substr(30);
  }
  std::string expected;
  for (const std::string& n : names) expected += " " + n;
  EXPECT_EQ(all, expected);
  // Running the batches leaves the tags set; clearing them is left to the caller.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(MemberTags.flags[i], 1);
}

// The table gives only the flags; the names come from the list that the mode makes active, so the
// same tags 1 and 3 mean B.C and D.C among the files and X.TXT and Z.TXT in the archive. "C:\" and
// "C:" give the same paths, with no doubled backslash.
TEST_F(RunCommandTest, OnlyTaggedEntriesOfTheActiveListInListOrder) {
  for (const char* f : {"a.c", "b.c", "c.c", "d.c"}) write_file(host_c(f), f);
  list_files("C:\\*.C");
  set_member_entries({"W.TXT", "X.TXT", "Y.TXT", "Z.TXT"});
  FileTags.flags[3] = 1;
  FileTags.flags[1] = 1;
  FileTags.flags[2] = 2;  // only a flag of 1 counts
  set_modes({ShellMode::FileList});
  run_tagged_path_batches(FileTags, "PKARC -oct A C:\\N.ARC", "C:\\");
  run_tagged_path_batches(FileTags, "PKARC -oct A C:\\N.ARC", "C:");
  set_modes({ShellMode::FileList, ShellMode::Archive});
  run_tagged_name_batches(FileTags, "PKARC -D C:\\N.ARC");
  EXPECT_EQ(commands(), (std::vector<std::string>{"PKARC -oct A C:\\N.ARC C:\\B.C C:\\D.C",
                                                  "PKARC -oct A C:\\N.ARC C:\\B.C C:\\D.C",
                                                  "PKARC -D C:\\N.ARC X.TXT Z.TXT"}));
}

// A directory of n characters: C:\ and components of up to 8.
std::string directory_of(size_t n) {
  // For 46 the length grows 2, 11, 20, 29, 38 and a last component of 7 ends it. A length that
  // leaves room for just the backslash would end in one; the lengths used here do not.
  std::string dir = "C:";
  while (dir.size() < n) {
    dir += "\\";
    dir += std::string(std::min<size_t>(8, n - dir.size()), 'D');
  }
  return dir;
}

TEST_F(RunCommandTest, FormOneNeverPassesTheCommandLimit) {
  // prefix 26; entries of 1 + dir + 1 + 12. With dir 46 an entry has 60:
  // 26 + 60 is below the threshold, so without counting the next entry two
  // would make 146.
  const std::string prefix = "PKARC -oct M D:\\ARCS\\Y.ARC";
  ASSERT_EQ(prefix.size(), 26u);
  struct DirCase {
    size_t dir_length;
    size_t lines;
  };
  // An entry takes 14 characters more than the folder. Folder 20 gives 34: 26, 60, 94, and a third
  // would make 128, so two go on a line and nine files need 5 lines. Folder 64 gives 78, and 104
  // already ends the line after one.
  for (DirCase c : {DirCase{2, 2}, DirCase{20, 5}, DirCase{46, 9}, DirCase{64, 9}}) {
    SCOPED_TRACE(c.dir_length);
    // The log is removed so that commands() gives the lines of this case alone.
    std::remove(log_path.c_str());
    const std::string dir = directory_of(c.dir_length);
    ASSERT_EQ(dir.size(), c.dir_length);
    std::string host_dir = dir.substr(2);
    std::replace(host_dir.begin(), host_dir.end(), '\\', '/');
    std::vector<std::string> names;
    for (int i = 0; i < 9; ++i) {
      names.push_back(name_of(i));
      // The drive is already cut off, so for "C:" host_dir is empty and has no leading slash to
      // drop; substr(1) would throw on it.
      write_file(host_c(host_dir.empty() ? names.back() : host_dir.substr(1) + "/" + names.back()), "x");
    }
    list_files(dir + "\\*.TXT");
    ASSERT_EQ(ListView.count, 9);
    for (int i = 0; i < 9; ++i) FileTags.flags[i] = 1;

    run_tagged_path_batches(FileTags, prefix.c_str(), dir.c_str());

    std::vector<std::string> lines = commands();
    EXPECT_EQ(lines.size(), c.lines);
    std::string all, expected;
    for (const std::string& l : lines) {
      EXPECT_LE(l.size(), 123u) << l;
      ASSERT_EQ(l.substr(0, prefix.size()), prefix);
      all += l.substr(prefix.size());
    }
    for (const std::string& n : names) expected += " " + dir + "\\" + n;
    EXPECT_EQ(all, expected);
  }
}

// At 100 the prefix has reached the length where a line takes no more names, so nothing is run
// rather than a command without names. At 99 one name goes on, and 99 + 4 = 103 ends the batch, so
// each name gets its own line.
TEST_F(RunCommandTest, PrefixWithoutRoomForANameRunsNothing) {
  set_file_entries({"A.C", "B.C"});
  FileTags.flags[0] = FileTags.flags[1] = 1;
  std::string prefix = "PKARC -D C:\\" + std::string(88, 'P');
  ASSERT_EQ(prefix.size(), 100u);
  run_tagged_name_batches(FileTags, prefix.c_str());
  EXPECT_TRUE(commands().empty());
  prefix.pop_back();  // 99 leaves room for one name a batch
  run_tagged_name_batches(FileTags, prefix.c_str());
  EXPECT_EQ(commands(), (std::vector<std::string>{prefix + " A.C", prefix + " B.C"}));
}

TEST_F(RunCommandTest, BatchesWithoutComspecRunNothing) {
  unsetenv("COMSPEC");
  set_file_entries({"A.C"});
  FileTags.flags[0] = 1;
  run_tagged_name_batches(FileTags, "PKARC -D C:\\A.ARC");
  EXPECT_TRUE(commands().empty());
}

// ---------------------------------------------------------------- "@"

TEST_F(RunCommandTest, TempDirIsAPrivateFolderBelowTheDirectoryAndRemoved) {
  make_dir(host_c("work"));
  for (const char* dir : {"C:\\WORK", "C:"}) {
    SCOPED_TRACE(dir);
    PathText path;
    EXPECT_TRUE(path.assign(dir));
    ASSERT_TRUE(make_temp_dir(&path));
    const std::string prefix = std::string(dir) + "\\@";
    // The "@" and the 7 characters after it fill the 8 of a DOS name without an extension. Only
    // the owner may enter the folder, as its mode 0700 shows.
    ASSERT_EQ(path.size(), prefix.size() + 7) << path.c_str();
    EXPECT_EQ(std::string(path.c_str()).substr(0, prefix.size()), prefix);
    EXPECT_TRUE(dos_valid_83(path.c_str() + prefix.size() - 1));
    std::string host;
    ASSERT_TRUE(dos_host_path(path.c_str(), &host));
    struct stat st;
    ASSERT_EQ(stat(host.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    remove_temp_dir(path.c_str());
    EXPECT_FALSE(exists(host));
  }
  EXPECT_EQ(out, "");
}

// make_temp_dir also enters the folder in the scratch list, so one that remove_temp_dir never
// reached goes at the end, with the files still in it.
TEST_F(RunCommandTest, TempDirLeftByAnEndIsRemovedWithTheScratch) {
  PathText path;
  EXPECT_TRUE(path.assign("C:"));
  ASSERT_TRUE(make_temp_dir(&path));
  std::string host;
  ASSERT_TRUE(dos_host_path(path.c_str(), &host));
  write_file(host + "/member.txt", "x");
  dos_scratch_remove_all();
  EXPECT_FALSE(exists(host));
}

// remove_temp_dir takes only an empty folder: one with a file left in it, or one that is not
// there, ends the program with status 2. The text mode is reset first so that the message stands
// on the normal screen.
TEST_F(RunCommandTest, TempDirThatCannotBeRemovedEndsTheProgram) {
  write_file(host_c("work/@/left.txt"), "x");
  EXPECT_EQ(exit_status([&] { remove_temp_dir("C:\\WORK\\@"); }), 2);
  EXPECT_EQ(out, "\x1b[=3h* ERROR * UNABLE TO REMOVE SUBDIRECTORY C:\\WORK\\@! (not empty)\n");
  out.clear();
  EXPECT_EQ(exit_status([&] { remove_temp_dir("C:\\NONE\\@"); }), 2);
  EXPECT_EQ(out, "\x1b[=3h* ERROR * UNABLE TO REMOVE SUBDIRECTORY C:\\NONE\\@! (no such file or directory)\n");
}

}  // namespace
