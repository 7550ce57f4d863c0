/*
 * Checks viewing, printing and deleting members through the commands they hand to the interpreter
 * and through what is left on disk and on screen. The fixture writes an archive of four members
 * and shows it, and environment variables such as EXTRACT and R_STATUS steer what the started
 * command does. commands() gives work folder names as @*, because the rest of the name is not
 * fixed.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archiver/archive_ops.h"
#include "archiver/archiver_test_fixture.h"

namespace {

class MemberCommandsTest : public ArchiverTest {
 protected:
  void SetUp() override {
    ArchiverTest::SetUp();
    write_arc(host_c("work/data.arc"), {"README.TXT", "A.TXT", "B.TXT", "C.TXT"});
    show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC");
    // Makes the extraction leave a file; the test that unsets it relies on the work folder then
    // staying empty.
    setenv("EXTRACT", "1", 1);
  }
};

TEST_F(MemberCommandsTest, ViewExtractsIntoAtFolderAndCleansUp) {
  // The watch on work/@* must match at both commands: the folder exists for the extraction and is
  // still there while LIST runs. Afterwards it is gone, and the screen and the selection are as
  // before.
  setenv("WATCH", host_c("work/@*").c_str(), 1);
  std::string before = screen_dump();
  ListViewFields view = ListView;
  view_member();
  const std::vector<std::string> lines = {"PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@* README.TXT",
                                          "LIST C:\\WORK\\@*\\README.TXT"};
  EXPECT_EQ(commands(), lines);
  EXPECT_EQ(watched(), lines);
  EXPECT_TRUE(work_folders_in(host_c("work")).empty());
  EXPECT_EQ(screen_dump(), before);
  EXPECT_EQ(ListView.selected, view.selected);
  EXPECT_EQ(out, "\x1b[=3h");
}

// Cutting C:\DATA.ARC at its last backslash leaves C: without one, and the work folder must still
// come out below the root as C:\@*.
TEST_F(MemberCommandsTest, ViewOfAnArchiveInTheRoot) {
  write_arc(host_c("data.arc"), {"README.TXT"});
  show_archive("C:", "C:\\DATA.ARC");
  view_member();
  EXPECT_EQ(commands(), (std::vector<std::string>{"PKXARC -R C:\\DATA.ARC C:\\@* README.TXT", "LIST C:\\@*\\README.TXT"}));
  EXPECT_TRUE(work_folders_in(host_c("")).empty());
}

TEST_F(MemberCommandsTest, ViewOfAMemberCalledAt) {
  write_arc(host_c("work/data.arc"), {"@"});
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC");
  view_member();
  EXPECT_EQ(commands(), (std::vector<std::string>{"PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@* @", "LIST C:\\WORK\\@*\\@"}));
  EXPECT_TRUE(work_folders_in(host_c("work")).empty());
}

TEST_F(MemberCommandsTest, ViewBesideAStaleAtAndAnotherRunsWorkFolder) {
  // What a killed run left, and the work folder of a second MIVO viewing
  // in the same folder: both stay as they are, and the view goes on.
  write_file(host_c("work/@/left.txt"), "left");
  write_file(host_c("work/@abc1234/other.txt"), "other run");
  view_member();
  view_member();
  const std::string line = "PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@* README.TXT";
  EXPECT_EQ(commands(), (std::vector<std::string>{line, "LIST C:\\WORK\\@*\\README.TXT", line, "LIST C:\\WORK\\@*\\README.TXT"}));
  // Reads the raw log, since commands() shows folder names as @* and would hide a use of the other
  // run's folder.
  for (const std::string& command : lines_of(log_path)) EXPECT_EQ(command.find("@ABC1234"), std::string::npos) << command;
  EXPECT_EQ(read_file(host_c("work/@/left.txt")), "left");
  EXPECT_EQ(read_file(host_c("work/@abc1234/other.txt")), "other run");
  EXPECT_EQ(work_folders_in(host_c("work")), std::vector<std::string>{"@abc1234"});
  EXPECT_EQ(out, "\x1b[=3h\x1b[=3h");
}

// The base name has ten characters, so it is listed by its first six and ~1. A path built from
// README.TXT would name a file that is not there.
TEST_F(MemberCommandsTest, ViewShowsTheOneFileTheExtractionLeft) {
  // A stored name that is no DOS name is extracted under an alias.
  setenv("EXTRACT_AS", "abcdefghij.k", 1);
  view_member();
  EXPECT_EQ(commands(), (std::vector<std::string>{"PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@* README.TXT",
                                                  "LIST C:\\WORK\\@*\\ABCDEF~1.K"}));
  EXPECT_TRUE(work_folders_in(host_c("work")).empty());
  EXPECT_EQ(out, "\x1b[=3h");
}

TEST_F(MemberCommandsTest, ViewThatExtractsNothingListsNothingAndLeavesNoAtFolder) {
  unsetenv("EXTRACT");
  view_member();
  EXPECT_EQ(commands(), std::vector<std::string>{"PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@* README.TXT"});
  EXPECT_TRUE(work_folders_in(host_c("work")).empty());
  // Two files: neither is the member's for sure; both go with the folder.
  setenv("EXTRACT", "1", 1);
  // The second file begins with a dot and so counts as hidden. A search without the hidden
  // attribute would take a.txt for the only file, and clearing the folder would leave .b and make
  // the removal fail.
  setenv("EXTRACT_AS", "a.txt .b", 1);
  std::remove(log_path.c_str());
  view_member();
  EXPECT_EQ(commands().size(), 1u);
  EXPECT_TRUE(work_folders_in(host_c("work")).empty());
}

TEST_F(MemberCommandsTest, ViewWithNoFolderToWriteShowsWhyAndGoesOn) {
  // The work folder's path would not fit beside the archive, and the
  // temporary folder lies on no drive.
  const std::string deep = "work/aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg/hh";
  // The folder's path has 73 characters and the archive's 79, so the archive can still be shown
  // while a work folder beside it is too long.
  const std::string dir = "C:\\WORK\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HH";
  write_arc(host_c(deep + "/a.arc"), {"README.TXT"});
  show_archive(dir.c_str(), (dir + "\\A.ARC").c_str());
  setenv("TMPDIR", "/nonexistent-mivo-tmp", 1);
  std::string before = screen_dump();
  view_member();
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(message_seen(), " * NO FOLDER CAN BE WRITTEN FOR THE WORK FILES * ");
  EXPECT_EQ(screen_dump(), before);
  EXPECT_TRUE(work_folders_in(host_c(deep)).empty());
  // With a temporary folder on a drive, the view goes there.
  make_dir(host_d("tmp"));
  setenv("TMPDIR", host_d("tmp").c_str(), 1);
  view_member();
  EXPECT_EQ(commands(), (std::vector<std::string>{
                            "PKXARC -R " + dir + "\\A.ARC D:\\TMP\\@* README.TXT",
                            "LIST D:\\TMP\\@*\\README.TXT"}));
  EXPECT_TRUE(work_folders_in(host_d("tmp")).empty());
}

// EXTRACT stays set here, so it is the status alone that must keep LIST from running; the folder
// goes all the same.
TEST_F(MemberCommandsTest, ViewAfterAFailedExtractionShowsNothing) {
  for (const char* status : {"1", "130"}) {
    std::remove(log_path.c_str());
    setenv("R_STATUS", status, 1);
    keys("k");  // leaves the message of the status
    view_member();
    EXPECT_EQ(commands(), std::vector<std::string>{"PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@* README.TXT"});
    EXPECT_TRUE(work_folders_in(host_c("work")).empty());
  }
}

// Tags are set as 3, 2 and the names still come in list order, in place of the highlighted one.
// The two blanks in the second line arise because the prefix ends in a blank and each batch entry
// begins with one.
TEST_F(MemberCommandsTest, PrintHighlightedOrTagged) {
  std::string before = screen_dump();
  ListView.selected = 1;
  print_members(MemberTags);
  tag(MemberTags, {3, 2});
  print_members(MemberTags);
  EXPECT_EQ(commands(), (std::vector<std::string>{"PKXARC -P C:\\WORK\\DATA.ARC A.TXT",
                                                  "PKXARC -P C:\\WORK\\DATA.ARC  B.TXT C.TXT"}));
  EXPECT_EQ(screen_dump(), before);
  EXPECT_EQ(ShellState.tagged_count, 2);
  EXPECT_EQ(MemberTags.flags[2], 1);
  EXPECT_EQ(out, "\x1b[=3h\x1b[=3h");
}

TEST_F(MemberCommandsTest, DeleteHighlighted) {
  ListView.selected = 2;
  ListView.bar_row = 7;
  delete_members(MemberTags);
  EXPECT_EQ(commands(), std::vector<std::string>{"PKARC -D C:\\WORK\\DATA.ARC B.TXT"});
  EXPECT_EQ(out, "\x1b[=3h");
  // Reading the archive again moves the highlight from entry 2 on row 7 back to entry 0 on row 5.
  EXPECT_EQ(ListView.selected, 0);
  EXPECT_EQ(ListView.bar_row, 5);
}

TEST_F(MemberCommandsTest, DeleteTaggedReadsTheArchiveAgain) {
  write_arc(root + "/after.arc", {"README.TXT", "C.TXT"});
  setenv("REPLACE_FROM", (root + "/after.arc").c_str(), 1);
  setenv("REPLACE_TO", host_c("work/data.arc").c_str(), 1);
  ListView.selected = 3;
  ListView.bar_row = 8;
  tag(MemberTags, {1, 2});
  delete_members(MemberTags);
  EXPECT_EQ(commands(), std::vector<std::string>{"PKARC -D C:\\WORK\\DATA.ARC A.TXT B.TXT"});
  EXPECT_EQ(ListView.count, 2);
  EXPECT_EQ(ShellState.tagged_count, 0);
  for (int i = 0; i < ListView.count; ++i) EXPECT_EQ(MemberTags.flags[i], 0);
  EXPECT_EQ(text(6, 8, 12), "README.TXT  ");
  EXPECT_EQ(attr(6, 8), 0x4B);
  EXPECT_EQ(text(7, 8, 12), "C.TXT       ");
  // Four members were drawn before, so the third row has to be blanked once two are left.
  EXPECT_EQ(text(8, 8, 12), std::string(12, ' '));
  EXPECT_EQ(text(1, 10, 16), "C:\\WORK\\DATA.ARC");
}

// The empty output shows that delete_members returns before it resets the text mode.
TEST_F(MemberCommandsTest, NothingOutsideTheArchiveList) {
  set_modes({ShellMode::FileList});
  set_file_entries({"A.C"});
  view_member();
  print_members(FileTags);
  delete_members(FileTags);
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(out, "");
}

}  // namespace
