// The operations with the real command interpreter and archivers, over
// Debian's arc.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "archiver/archive_ops.h"
#include "archiver/archive_steps.h"
#include "archiver/archiver_test_fixture.h"
#include "listing/selection_bar.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "state/paths.h"

namespace {

const std::string kMivoCmd = std::string(MIVO_TOOLS_DIR) + "/mivo-cmd";

void picker_step(TagTable& tags) {
  int k = read_key();
  if (k == 0) {
    if (read_key() == kScanDown) bar_down(tags);
  } else if (k == 13) {
    ShellState.source_loop = 0;
    ShellState.file_list_state = FileListState::Confirmed;
  } else if (k == 27) {
    ShellState.source_loop = 0;
  } else if (k == 'T' || k == 't') {
    toggle_tag(tags);
  }
}

class RealToolsTest : public ArchiverTest {
 protected:
  void SetUp() override {
    ArchiverTest::SetUp();
    if (access(kMivoCmd.c_str(), X_OK) != 0) GTEST_SKIP() << "mivo-cmd is not built: " << kMivoCmd;
    if (access("/usr/bin/arc", X_OK) != 0) GTEST_SKIP() << "arc is not installed";
    setenv("COMSPEC", kMivoCmd.c_str(), 1);
    setenv("MIVO_DRIVES", ("C=" + root + "/c;D=" + root + "/d").c_str(), 1);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd = cwd;
    // The tools take their current drive from the working directory.
    ASSERT_EQ(chdir((root + "/c").c_str()), 0);
  }
  void TearDown() override {
    if (!old_cwd.empty()) {
      EXPECT_EQ(chdir(old_cwd.c_str()), 0);
    }
    ArchiverTest::TearDown();
  }
  std::vector<std::string> members_of(const char* archive) {
    PathText kept = SourceSpec;
    EXPECT_TRUE(SourceSpec.assign(archive));
    read_archive_directory();
    std::vector<std::string> names;
    for (int i = 0; i < ListView.count; ++i) {
      names.push_back(MemberTable.at(static_cast<size_t>(i)).name);
    }
    SourceSpec = kept;
    return names;
  }
  bool file_list_shows(const char* name) {
    for (int i = 0; i < ListView.count; ++i) {
      if (std::string(FileTable.at(static_cast<size_t>(i)).name) == name) return true;
    }
    return false;
  }
  std::string old_cwd;
};

TEST_F(RealToolsTest, TwoTaggedFilesMakeANewArchive) {
  for (const char* f : {"one.txt", "three.txt", "two.txt"}) write_file(host_c(std::string("work/") + f), f);
  show_file_list("C:\\WORK", "C:\\WORK\\*.*");
  tag(FileTags, {0, 2});
  keys("new.arc\r");
  archive_listed_files(FileTags, 'A');
  EXPECT_TRUE(file_list_shows("NEW.ARC"));
  EXPECT_TRUE(exists(host_c("work/new.arc")));
  EXPECT_EQ(members_of("C:\\WORK\\NEW.ARC"), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
}

TEST_F(RealToolsTest, MoveTakesTheSourceAway) {
  write_file(host_c("work/foo.c"), "int x;\n");
  show_file_list("C:\\WORK", "C:\\WORK\\*.*");
  keys("keep.arc\r");
  archive_listed_files(FileTags, 'M');
  EXPECT_FALSE(exists(host_c("work/foo.c")));
  EXPECT_EQ(members_of("C:\\WORK\\KEEP.ARC"), std::vector<std::string>{"FOO.C"});
}

TEST_F(RealToolsTest, ExtractOneMemberToAnotherFolder) {
  write_arc(host_c("work/data.arc"), {"README.TXT", "A.TXT"});
  make_dir(host_d("out"));
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC", 1);
  keys("d:\\out\r");
  ShellState.operation = Operation::ExtractSelected;
  extract_selected_command(MemberTags);
  EXPECT_EQ(read_file(host_d("out/a.txt")), "text of A.TXT\n");
  EXPECT_FALSE(exists(host_d("out/readme.txt")));
}

TEST_F(RealToolsTest, ViewShowsTheMemberAndLeavesNoAtFolder) {
  write_arc(host_c("work/data.arc"), {"README.TXT", "A.TXT"});
  std::string pager = root + "/pager.sh";
  write_file(pager, "#!/bin/sh\ncat \"$1\" > '" + root + "/seen.txt'\n");
  chmod_x(pager);
  setenv("PAGER", pager.c_str(), 1);
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC");
  view_member();
  EXPECT_EQ(read_file(root + "/seen.txt"), "text of README.TXT\n");
  EXPECT_FALSE(exists(host_c("work/@")));
  EXPECT_EQ(members_of("C:\\WORK\\DATA.ARC").size(), 2u);
}

TEST_F(RealToolsTest, AddFromArchiveModeThroughThePicker) {
  write_arc(host_c("arcs/data.arc"), {"X.TXT"});
  for (const char* f : {"bar.c", "foo.c"}) write_file(host_c(std::string("work/") + f), f);
  EXPECT_TRUE(StartDir.assign("C:\\WORK"));
  show_archive("C:\\ARCS", "C:\\ARCS\\DATA.ARC");
  key('\r');
  ext(kScanDown);
  key('\r');
  archive_picked_files('A', picker_step);
  EXPECT_EQ(ListView.count, 2);  // read again
  EXPECT_EQ(members_of("C:\\ARCS\\DATA.ARC"), (std::vector<std::string>{"FOO.C", "X.TXT"}));
  EXPECT_TRUE(exists(host_c("work/foo.c")));
}

// A folder whose entries have 79 characters, so that a batch holds one.
const char* const kLongDir = "C:\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD";
const char* const kLongHost = "DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/";

class AliasBatchesTest : public RealToolsTest {
 protected:
  void SetUp() override {
    RealToolsTest::SetUp();
    if (IsSkipped()) return;
    for (int year = 2020; year <= 2023; ++year) {
      std::string name = "backup-" + std::to_string(year) + ".arc";
      write_file(host_c(kLongHost + name), name);
    }
  }
  std::vector<std::string> left() {
    std::vector<std::string> names;
    for (int year = 2020; year <= 2023; ++year) {
      std::string name = "backup-" + std::to_string(year) + ".arc";
      if (exists(host_c(kLongHost + name))) names.push_back(name);
    }
    return names;
  }
};

TEST_F(AliasBatchesTest, TaggedMoveIntoAnArchiveTakesExactlyTheTaggedFiles) {
  PathText pattern;
  ASSERT_TRUE(join_path(&pattern, kLongDir, "*.*"));
  show_file_list(kLongDir, pattern.c_str());
  ASSERT_STREQ(FileTable.at(1).name, "BACKUP~2.ARC");
  tag(FileTags, {0, 1});
  keys("c:\\t.arc\r");
  archive_listed_files(FileTags, 'M');
  EXPECT_EQ(left(), (std::vector<std::string>{"backup-2022.arc", "backup-2023.arc"}));
}

TEST_F(AliasBatchesTest, SourcePickersMoveTakesExactlyTheTaggedFiles) {
  write_arc(host_c("arcs/data.arc"), {"X.TXT"});
  EXPECT_TRUE(StartDir.assign(kLongDir));
  show_archive("C:\\ARCS", "C:\\ARCS\\DATA.ARC");
  key('\r');
  ext(kScanDown);
  key('t');
  ext(kScanDown);
  key('t');
  key('\r');
  archive_picked_files('M', picker_step);
  EXPECT_EQ(left(), (std::vector<std::string>{"backup-2020.arc", "backup-2023.arc"}));
}

class CraftedArchiveTest : public RealToolsTest {
 protected:
  void SetUp() override {
    RealToolsTest::SetUp();
    if (IsSkipped()) return;
    sound_quiet(true);
    make_dir(host_d("out"));
    write_file(host_c("work/evil.txt"), "the user's own\n");
  }
  std::vector<std::string> out_files() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(host_d("out"))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(CraftedArchiveTest, AMemberThatIsNoDosNameIsViewedAndLeavesNoAtFolder) {
  write_arc(host_c("work/data.arc"), {"ABCDEFGHIJ.K", ".PROFILE"});
  std::string pager = root + "/pager.sh";
  write_file(pager, "#!/bin/sh\ncat \"$1\" >> '" + root + "/seen.txt'\n");
  chmod_x(pager);
  setenv("PAGER", pager.c_str(), 1);
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC");
  view_member();
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC", 1);
  view_member();
  EXPECT_EQ(read_file(root + "/seen.txt"), "text of ABCDEFGHIJ.K\ntext of .PROFILE\n");
  EXPECT_FALSE(exists(host_c("work/@")));
  view_member();  // a later view is not blocked
  EXPECT_FALSE(exists(host_c("work/@")));
}

TEST_F(CraftedArchiveTest, ExtractAllLeavesOutWhatCouldEscapeOrReachTheTerminal) {
  write_arc(host_c("work/data.arc"), {"..\\EVIL.TXT", "\x1b[2J\x07.TXT", "GOOD.TXT", "../EVIL.TXT", "*.TXT"});
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC");
  keys("d:\\out\r");
  ShellState.operation = Operation::ExtractAll;
  extract_all_command(MemberTags);
  EXPECT_EQ(out_files(), (std::vector<std::string>{"*.txt", "good.txt"}));
  EXPECT_EQ(read_file(host_c("work/evil.txt")), "the user's own\n");
}

TEST_F(CraftedArchiveTest, AMemberCalledLikeAPatternIsThatOneMember) {
  write_arc(host_c("work/data.arc"), {"A.TXT", "*.TXT", "B.TXT"});
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC", 1);
  keys("d:\\out\r");
  ShellState.operation = Operation::ExtractSelected;
  extract_selected_command(MemberTags);
  EXPECT_EQ(out_files(), std::vector<std::string>{"*.txt"});
  EXPECT_EQ(read_file(host_d("out/*.txt")), "text of *.TXT\n");
}

TEST_F(CraftedArchiveTest, DeleteTakesOnlyTheMemberOfThatLiteralName) {
  write_arc(host_c("work/data.arc"), {"A", "A B.TXT", "*.TXT", "B.TXT"});
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC", 1);
  delete_members(MemberTags);  // "A B.TXT" through mivo-cmd and pkarc
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC", 1);
  delete_members(MemberTags);  // "*.TXT", now the second member
  std::vector<std::string> names;  // the member list as read again
  for (int i = 0; i < ListView.count; ++i) names.push_back(entry_name(i).c_str());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B.TXT"}));
}

}  // namespace
