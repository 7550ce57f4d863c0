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
    setenv("EXTRACT", "1", 1);
  }
};

TEST_F(MemberCommandsTest, ViewExtractsIntoAtFolderAndCleansUp) {
  setenv("WATCH", host_c("work/@").c_str(), 1);
  std::string before = screen_dump();
  ListViewFields view = ListView;
  view_member();
  const std::vector<std::string> lines = {"PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@ README.TXT",
                                          "LIST C:\\WORK\\@\\README.TXT"};
  EXPECT_EQ(commands(), lines);
  EXPECT_EQ(watched(), lines);
  EXPECT_FALSE(exists(host_c("work/@")));
  EXPECT_EQ(screen_dump(), before);
  EXPECT_EQ(ListView.selected, view.selected);
  EXPECT_EQ(out, "\x1b[=3h");
}

TEST_F(MemberCommandsTest, ViewOfAnArchiveInTheRoot) {
  write_arc(host_c("data.arc"), {"README.TXT"});
  show_archive("C:", "C:\\DATA.ARC");
  view_member();
  EXPECT_EQ(commands(), (std::vector<std::string>{"PKXARC -R C:\\DATA.ARC C:\\@ README.TXT", "LIST C:\\@\\README.TXT"}));
  EXPECT_FALSE(exists(host_c("@")));
}

TEST_F(MemberCommandsTest, ViewDeletesTheExtractedFile) {
  // An extractor that leaves the member where it was asked to.
  write_file(comspec_path, "#!/bin/sh\ncase \"$2\" in PKXARC*) echo text > '" + host_c("work/@/readme.txt") +
                               "';; esac\nprintf '%s\\n' \"$2\" >> '" + log_path + "'\n");
  view_member();
  EXPECT_EQ(commands().size(), 2u);
  EXPECT_FALSE(exists(host_c("work/@")));
}

TEST_F(MemberCommandsTest, ViewWithAtFolderLeftOverEndsTheProgram) {
  make_dir(host_c("work/@"));
  EXPECT_EQ(exit_status([] { view_member(); }), 2);
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(out, "\x1b[=3h* ERROR * UNABLE TO CREATE SUBDIRECTORY C:\\WORK\\@!\n");
}

TEST_F(MemberCommandsTest, ViewShowsTheOneFileTheExtractionLeft) {
  // A stored name that is no DOS name is extracted under an alias.
  write_file(comspec_path, "#!/bin/sh\nprintf '%s\\n' \"$2\" >> '" + log_path + "'\ncase \"$2\" in PKXARC*) echo x > '" +
                               host_c("work/@/abcdefghij.k") + "';; esac\n");
  view_member();
  EXPECT_EQ(commands(), (std::vector<std::string>{"PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@ README.TXT",
                                                  "LIST C:\\WORK\\@\\ABCDEF~1.K"}));
  EXPECT_FALSE(exists(host_c("work/@")));
  EXPECT_EQ(out, "\x1b[=3h");
}

TEST_F(MemberCommandsTest, ViewThatExtractsNothingListsNothingAndLeavesNoAtFolder) {
  unsetenv("EXTRACT");
  view_member();
  EXPECT_EQ(commands(), std::vector<std::string>{"PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@ README.TXT"});
  EXPECT_FALSE(exists(host_c("work/@")));
  // Two files: neither is the member's for sure; both go with the folder.
  write_file(comspec_path, "#!/bin/sh\nprintf '%s\\n' \"$2\" >> '" + log_path + "'\ntouch '" +
                               host_c("work/@/a.txt") + "' '" + host_c("work/@/.b") + "'\n");
  std::remove(log_path.c_str());
  view_member();
  EXPECT_EQ(commands().size(), 1u);
  EXPECT_FALSE(exists(host_c("work/@")));
}

TEST_F(MemberCommandsTest, ViewAfterAFailedExtractionShowsNothing) {
  for (const char* status : {"1", "130"}) {
    std::remove(log_path.c_str());
    setenv("R_STATUS", status, 1);
    keys("k");  // leaves the message of the status
    view_member();
    EXPECT_EQ(commands(), std::vector<std::string>{"PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@ README.TXT"});
    EXPECT_FALSE(exists(host_c("work/@")));
  }
}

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
  EXPECT_EQ(text(8, 8, 12), std::string(12, ' '));
  EXPECT_EQ(text(1, 10, 16), "C:\\WORK\\DATA.ARC");
}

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
