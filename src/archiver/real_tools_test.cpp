// The operations with the real command interpreter and archivers, over
// Debian's arc.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <cstdlib>
#include <string>
#include <vector>

#include "archiver/archive_ops.h"
#include "archiver/archive_steps.h"
#include "archiver/archiver_test_fixture.h"
#include "listing/listing_test_support.h"
#include "listing/selection_bar.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "state/paths.h"

namespace {

// The interpreter the build made; SetUp skips the test when it is not executable and otherwise
// hands it to the program as COMSPEC.
const std::string kMivoCmd = std::string(MIVO_TOOLS_DIR) + "/mivo-cmd";

// One turn of the picker, driven by the keys a test has queued. An extended key arrives as 0 and
// then its scan code, so the second read must happen even for a key that does nothing here;
// otherwise the scan code would be taken as the next plain key. What is not Enter or Esc stays in
// the picker.
StepResult picker_step(TagTable& tags) {
  int k = read_key();
  if (k == 0) {
    if (read_key() == kScanDown) bar_down(tags);
  } else if (k == 13) {
    return StepResult::Confirm;
  } else if (k == 27) {
    return StepResult::Leave;
  } else if (k == 'T' || k == 't') {
    toggle_tag(tags);
  }
  return StepResult::Stay;
}

// The fixture's archive tests run against real programs: COMSPEC and MIVO_DRIVES point them at the
// fixture's folders, and the results are read back with the program's own archive reader or from
// the host files. A fixture built on this one must look at IsSkipped after calling this SetUp.
class RealToolsTest : public ArchiverTest {
 protected:
  // The base SetUp comes first, because the paths below are built on root. GTEST_SKIP returns from
  // this function only, so on a skip the environment and the working directory are untouched and
  // old_cwd stays empty.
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
  // An empty old_cwd means SetUp skipped before it changed the directory, so there is nothing to
  // go back to. The way back comes before the base TearDown, while the fixture's folders are still
  // in use.
  void TearDown() override {
    if (!old_cwd.empty()) {
      EXPECT_EQ(chdir(old_cwd.c_str()), 0);
    }
    ArchiverTest::TearDown();
  }
  // Reads an archive's directory through the globals that the program uses. SourceSpec is put
  // back, but ListView and MemberTable now describe this archive, so checks on the former listing
  // must come before this call.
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
  // Looks through FileTable as far as ListView.count, so it holds only while the file list is the
  // active listing, that is, before members_of.
  bool file_list_shows(const char* name) {
    for (int i = 0; i < ListView.count; ++i) {
      if (std::string(FileTable.at(static_cast<size_t>(i)).name) == name) return true;
    }
    return false;
  }
  std::string old_cwd;
};

// The files are listed as ONE, THREE, TWO, so tags 0 and 2 leave THREE.TXT out. The check of the
// file list shows that the command has read the folder again and found its new archive.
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

// Nothing is tagged, so the command takes the file under the bar, the only one here. With 'M' the
// source goes once it is archived, where 'A' would keep it.
TEST_F(RealToolsTest, MoveTakesTheSourceAway) {
  write_file(host_c("work/foo.c"), "int x;\n");
  show_file_list("C:\\WORK", "C:\\WORK\\*.*");
  keys("keep.arc\r");
  archive_listed_files(FileTags, 'M');
  EXPECT_FALSE(exists(host_c("work/foo.c")));
  EXPECT_EQ(members_of("C:\\WORK\\KEEP.ARC"), std::vector<std::string>{"FOO.C"});
}

// The bar is on place 1, A.TXT, and a member stored in upper case only comes out in lower case:
// out/a.txt. README.TXT must not come along.
TEST_F(RealToolsTest, ExtractOneMemberToAnotherFolder) {
  write_arc(host_c("work/data.arc"), {"README.TXT", "A.TXT"});
  make_dir(host_d("out"));
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC", 1);
  keys("d:\\out\r");
  extract_selected_command(MemberTags);
  EXPECT_EQ(read_file(host_d("out/a.txt")), "text of A.TXT\n");
  EXPECT_FALSE(exists(host_d("out/readme.txt")));
}

// The pager copies what it is shown to seen.txt, since the extracted member and its work folder
// are gone by the time view_member returns.
TEST_F(RealToolsTest, ViewShowsTheMemberAndLeavesNoAtFolder) {
  write_arc(host_c("work/data.arc"), {"README.TXT", "A.TXT"});
  std::string pager = root + "/pager.sh";
  write_file(pager, "#!/bin/sh\ncat \"$1\" > '" + root + "/seen.txt'\n");
  chmod_x(pager);
  setenv("PAGER", pager.c_str(), 1);
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC");
  view_member();
  EXPECT_EQ(read_file(root + "/seen.txt"), "text of README.TXT\n");
  EXPECT_TRUE(work_folders_in(host_c("work")).empty());
  EXPECT_EQ(members_of("C:\\WORK\\DATA.ARC").size(), 2u);
}

// Adds a file to the archive on show from a folder chosen at a prompt, with the picker driven by
// picker_step.
TEST_F(RealToolsTest, AddFromArchiveModeThroughThePicker) {
  write_arc(host_c("arcs/data.arc"), {"X.TXT"});
  for (const char* f : {"bar.c", "foo.c"}) write_file(host_c(std::string("work/") + f), f);
  EXPECT_TRUE(StartDir.assign("C:\\WORK"));
  show_archive("C:\\ARCS", "C:\\ARCS\\DATA.ARC");
  // The first Enter accepts the prompt; Down and the second Enter go to picker_step, which moves
  // the bar from BAR.C to FOO.C and confirms. With no tags, the file under the bar is taken.
  key('\r');
  ext(kScanDown);
  key('\r');
  archive_picked_files('A', picker_step);
  EXPECT_EQ(ListView.count, 2);  // read again
  // FOO.C stands before X.TXT although it was added later, because arc keeps its members in the
  // order of their names.
  EXPECT_EQ(members_of("C:\\ARCS\\DATA.ARC"), (std::vector<std::string>{"FOO.C", "X.TXT"}));
  EXPECT_TRUE(exists(host_c("work/foo.c")));
}

// A folder whose entries have 79 characters, so that a batch holds one.
const char* const kLongDir = "C:\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD";
// The host side of kLongDir, with a slash at the end so that a file name can follow. An entry on
// the command line is a space, 65 characters of folder, a backslash and 12 of alias: 79. Two make
// 158, past the limit of 123.
const char* const kLongHost = "DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/DDDDDDDD/";

// Four files whose names are too long for DOS, so the program knows them by the aliases
// BACKUP~1.ARC to BACKUP~4.ARC. With one file to a batch, each move renumbers the aliases before
// the next batch runs, and a name kept from the start would then mean another file.
class AliasBatchesTest : public RealToolsTest {
 protected:
  void SetUp() override {
    RealToolsTest::SetUp();
    // A skip in the base SetUp ends only that function, so without this check the files would be
    // written for a test that does not run.
    if (IsSkipped()) return;
    for (int year = 2020; year <= 2023; ++year) {
      std::string name = "backup-" + std::to_string(year) + ".arc";
      write_file(host_c(kLongHost + name), name);
    }
  }
  // Looks for the files by their host names, which stay the same while the aliases shift, and
  // gives those still there in the order of the years.
  std::vector<std::string> left() {
    std::vector<std::string> names;
    for (int year = 2020; year <= 2023; ++year) {
      std::string name = "backup-" + std::to_string(year) + ".arc";
      if (exists(host_c(kLongHost + name))) names.push_back(name);
    }
    return names;
  }
};

// Tags 0 and 1 are the files of 2020 and 2021. Once the first is moved, BACKUP~2.ARC means the
// file of 2022, so a second batch that went by the old alias would leave 2021 and 2023 instead of
// 2022 and 2023.
TEST_F(AliasBatchesTest, TaggedMoveIntoAnArchiveTakesExactlyTheTaggedFiles) {
  PathText pattern;
  ASSERT_TRUE(join_path(&pattern, kLongDir, "*.*"));
  show_file_list(kLongDir, pattern.c_str());
  // Without aliases in the table the test would pass and prove nothing, so it stops here if they
  // are not there.
  ASSERT_STREQ(FileTable.at(1).name, "BACKUP~2.ARC");
  tag(FileTags, {0, 1});
  // The target lies outside the long folder, so the new archive neither takes an alias there nor
  // lengthens the listing.
  keys("c:\\t.arc\r");
  archive_listed_files(FileTags, 'M');
  EXPECT_EQ(left(), (std::vector<std::string>{"backup-2022.arc", "backup-2023.arc"}));
}

// The same through the picker. Enter accepts the prompt, Down and t tag row 1, Down and t tag row
// 2 (a tag leaves the bar where it is), and Enter confirms. That is 2021 and 2022; with old
// aliases the second batch would take 2023.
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

// Archives whose member names are no ordinary DOS names. The user's evil.txt lies in C:\WORK,
// right above any work folder made there, which is where a member named with ".." in front would
// land if it were written from such a folder.
class CraftedArchiveTest : public RealToolsTest {
 protected:
  void SetUp() override {
    RealToolsTest::SetUp();
    if (IsSkipped()) return;
    sound_quiet(true);
    make_dir(host_d("out"));
    write_file(host_c("work/evil.txt"), "the user's own\n");
  }
  // Sorted, because a directory iterator gives its entries in no fixed order.
  std::vector<std::string> out_files() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(host_d("out"))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// One name has ten characters before the dot and the other has none, so neither fits 8.3. The
// pager appends, so seen.txt shows both views in their order; it is read before the third view,
// which would add to it.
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
  EXPECT_TRUE(work_folders_in(host_c("work")).empty());
  view_member();  // a later view is not blocked
  EXPECT_TRUE(work_folders_in(host_c("work")).empty());
}

// Two names climb out of the folder, one with each kind of slash, and one carries an escape
// sequence and a bell. These three are left out while the rest is still extracted; "*.TXT" is
// kept, because on the host it is an ordinary file name.
TEST_F(CraftedArchiveTest, ExtractAllLeavesOutWhatCouldEscapeOrReachTheTerminal) {
  write_arc(host_c("work/data.arc"), {"..\\EVIL.TXT", "\x1b[2J\x07.TXT", "GOOD.TXT", "../EVIL.TXT", "*.TXT"});
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC");
  keys("d:\\out\r");
  extract_all_command(MemberTags);
  EXPECT_EQ(out_files(), (std::vector<std::string>{"*.txt", "good.txt"}));
  EXPECT_EQ(read_file(host_c("work/evil.txt")), "the user's own\n");
}

// Taken as a pattern, the name under the bar would bring a.txt and b.txt out as well. The content
// check shows that the file is the member of that name.
TEST_F(CraftedArchiveTest, AMemberCalledLikeAPatternIsThatOneMember) {
  write_arc(host_c("work/data.arc"), {"A.TXT", "*.TXT", "B.TXT"});
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC", 1);
  keys("d:\\out\r");
  extract_selected_command(MemberTags);
  EXPECT_EQ(out_files(), std::vector<std::string>{"*.txt"});
  EXPECT_EQ(read_file(host_d("out/*.txt")), "text of *.TXT\n");
}

// "A" and "B.TXT" are there because "A B.TXT" split at its space would name exactly these two, and
// "*.TXT" as a pattern would take B.TXT. After the first deletion the list is A, *.TXT, B.TXT, so
// place 1 is the next one to go.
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

// arc's archive of GOOD1.TXT, a member whose name is then made empty, and
// GOOD2.TXT: arc x, nomarch and lsar all read GOOD2.TXT after it.
class NamelessMemberTest : public CraftedArchiveTest {
 protected:
  // Finds the second member by walking over the first, then clears its name in place. Nothing
  // changes length, so the sizes in the headers still lead from one member to the next.
  void SetUp() override {
    CraftedArchiveTest::SetUp();
    if (IsSkipped()) return;
    const std::string src = root + "/src";
    make_dir(src);
    for (const char* f : {"GOOD1.TXT", "GOOD1X.TXT", "GOOD2.TXT"}) write_file(src + "/" + f, std::string("text of ") + f + "\n");
    ASSERT_EQ(listing_test::run_arc(src, "a", host_c("work/data.arc"), {"GOOD1.TXT", "GOOD1X.TXT", "GOOD2.TXT"}), 0);
    std::string bytes = read_file(host_c("work/data.arc"));
    size_t second = 0;
    // The packed size stands at offset 15, lowest byte first, so the loop starts from the highest.
    // Bytes 12 00 00 00 in hex give 18, and with the 29 of the header the second member starts at
    // 47. The cast keeps bytes from 80 hex up from turning negative.
    for (int k = 3; k >= 0; --k) second = second << 8 | static_cast<unsigned char>(bytes[15 + k]);
    second += 29;
    ASSERT_EQ(bytes.substr(second + 2, 10), "GOOD1X.TXT");
    // The whole name field of 13 is cleared, not just its first byte, so no rest of the old name
    // remains.
    bytes.replace(second + 2, 13, std::string(13, '\0'));
    write_file(host_c("work/data.arc"), bytes);
  }
};

TEST_F(NamelessMemberTest, IsListedAndSaidAndHidesNoneAfterIt) {
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC");
  EXPECT_EQ(members_of("C:\\WORK\\DATA.ARC"), (std::vector<std::string>{"GOOD1.TXT", "", "GOOD2.TXT"}));
  // The message has 26 characters and is centred on 80 columns: (80 - 26) / 2 = 27.
  EXPECT_EQ(text(24, 0, 80).find(" * MEMBER 2 HAS NO NAME * "), 27u);

  // E extracts both named members (the tool says that one has no name).
  keys("d:\\out\rk");
  // The k queued after Enter is there for a wait for a key, such as the one that follows a tool
  // ending with a status other than 0.
  extract_all_command(MemberTags);
  EXPECT_EQ(out_files(), (std::vector<std::string>{"good1.txt", "good2.txt"}));

  // X on it says so; D takes it away by its place.
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC", 1);
  keys("d:\\out\r");
  extract_selected_command(MemberTags);
  EXPECT_NE(message_seen().find(" * MEMBER HAS NO NAME * "), std::string::npos);
  delete_members(MemberTags);
  EXPECT_EQ(members_of("C:\\WORK\\DATA.ARC"), (std::vector<std::string>{"GOOD1.TXT", "GOOD2.TXT"}));
}

// Paths of a length at which each member went into the target archive by
// a PKARC of its own, and the work folder below them is too deep for arc's
// TMPDIR.
TEST_F(RealToolsTest, AllIntoAnotherArchiveOverLongPathsAreAllThere) {
  // The folder has 34 characters and a work folder below it 43, so one member takes 1 + 43 + 13 =
  // 57 on the line. The target's path has 40, and 40 + 2 * 57 = 154 is past 123: no two members
  // fit one line.
  const char* dir = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDD";
  make_dir(host_c("AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDD"));
  std::vector<std::string> names;
  // Counting from 10 keeps each name at 12 characters and in sorted order, so the target's
  // directory can be compared with names directly.
  for (int i = 0; i < 12; ++i) names.push_back("MEMBER" + std::to_string(10 + i) + ".TXT");
  write_arc(host_c("AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDD/data.arc"), names);
  show_archive(dir, (std::string(dir) + "\\DATA.ARC").c_str());
  keys("t.arc\r");
  extract_all_command(MemberTags);
  EXPECT_EQ(members_of((std::string(dir) + "\\T.ARC").c_str()), names);
  EXPECT_TRUE(work_folders_in(host_c("AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDD")).empty());
}

// An archive made on Linux, where README.TXT, ReadMe.Txt and readme.txt
// stand side by side, and an old one's exact twins: two DUP.TXT, joined from
// two archives byte by byte. Places 1 to 6.
class AlikeMembersTest : public RealToolsTest {
 protected:
  // Lets arc make three small archives and cuts them into members, kept in spans. The twins need
  // folders and archives of their own, since one folder cannot hold two files called DUP.TXT.
  void SetUp() override {
    RealToolsTest::SetUp();
    if (IsSkipped()) return;
    const std::string src = root + "/src";
    for (const char* d : {"", "/one", "/two"}) make_dir(src + d);
    write_file(src + "/README.TXT", "upper\n");
    write_file(src + "/ReadMe.Txt", "mixed\n");
    write_file(src + "/readme.txt", "lower\n");
    write_file(src + "/one/DUP.TXT", "first dup\n");
    write_file(src + "/two/DUP.TXT", "second dup\n");
    write_file(src + "/two/NOTE.TXT", "note\n");
    ASSERT_EQ(listing_test::run_arc(src, "a", src + "/case.arc", {"README.TXT", "ReadMe.Txt", "readme.txt"}), 0);
    ASSERT_EQ(listing_test::run_arc(src + "/one", "a", src + "/one.arc", {"DUP.TXT"}), 0);
    ASSERT_EQ(listing_test::run_arc(src + "/two", "a", src + "/two.arc", {"DUP.TXT", "NOTE.TXT"}), 0);
    for (const char* a : {"/case.arc", "/one.arc", "/two.arc"}) {
      const std::string bytes = read_file(src + a);
      // Goes from header to header: 29 bytes and then the packed data. The end mark has 0 where a
      // member has its method, which stops the walk; the length test comes first so that no header
      // is read past the end.
      for (size_t at = 0; at + 29 <= bytes.size() && bytes[at + 1] != 0;) {
        size_t packed = 0;
        for (int k = 3; k >= 0; --k) packed = packed << 8 | static_cast<unsigned char>(bytes[at + 15 + k]);
        spans.push_back(bytes.substr(at, 29 + packed));
        at += 29 + packed;
      }
    }
    ASSERT_EQ(spans.size(), 6u);
    // One test puts its own lp in front of PATH, so the value is saved for the fixture to restore.
    save_env("PATH");
  }
  // The archive of the members but those left out, as the tools write it.
  std::string archive_without(const std::vector<int>& left_out) const {
    // Joins the kept spans in their order and adds one end mark, since the spans carry none. The
    // mark's length is given because its second byte is 0, where a plain C string would end.
    std::string bytes;
    for (int i = 0; i < static_cast<int>(spans.size()); ++i) {
      if (std::find(left_out.begin(), left_out.end(), i) == left_out.end()) bytes += spans[i];
    }
    return bytes + std::string("\x1A\x00", 2);
  }
  // The archive shown with the bar on one member, or these tagged.
  void open(int selected, const std::vector<int>& tagged = {}) {
    // Writes the archive afresh, so that what an earlier case deleted is back. Tags are set by
    // hand, so the flag and ShellState.tagged_count have to change together.
    write_file(host_c("work/data.arc"), archive_without({}));
    show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC", selected);
    for (int i : tagged) {
      MemberTags.flags[i] = 1;
      ++ShellState.tagged_count;
    }
  }
  // Keyed by name, so the order in which the folder is read does not matter; the keys keep the
  // case of the host names.
  std::map<std::string, std::string> files_in(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files[e.path().filename()] = read_file(e.path());
    return files;
  }
  std::vector<std::string> spans;  // header and data of each member
};

// Places count from 0. chosen is what the operation must act on: the tagged members if there are
// any, else the one under the bar. In the last case the bar is on 5, but only 1 and 3 are taken.
struct ChoiceCase {
  int selected;
  std::vector<int> tagged;
  std::vector<int> chosen;
};
// The bar on a member called like others, on a twin, on a unique name; and
// tags on some of them.
const ChoiceCase kChoices[] = {
    {1, {}, {1}}, {2, {}, {2}}, {0, {}, {0}}, {4, {}, {4}}, {5, {}, {5}}, {5, {1, 3}, {1, 3}},
};

// Comparing bytes rather than names tells twins apart and shows that the members kept are
// unchanged. Of 6 members, 5 are left, or 4 in the tagged case.
TEST_F(AlikeMembersTest, DeleteTakesExactlyTheMembersMeant) {
  for (const ChoiceCase& c : kChoices) {
    SCOPED_TRACE(c.selected);
    open(c.selected, c.tagged);
    delete_members(MemberTags);
    EXPECT_EQ(read_file(host_c("work/data.arc")), archive_without(c.chosen));
    EXPECT_EQ(ListView.count, static_cast<int>(spans.size() - c.chosen.size()));
  }
}

// Row k of written belongs to case k of kChoices, so a case added there needs its row here at the
// same place.
TEST_F(AlikeMembersTest, ExtractWritesTheMembersMeantUnderTheirOwnNames) {
  const std::map<std::string, std::string> written[] = {
      {{"ReadMe.Txt", "mixed\n"}},
      {{"readme.txt", "lower\n"}},
      {{"readme.txt", "upper\n"}},  // stored in upper case only: made on DOS
      {{"dup.txt", "second dup\n"}},
      {{"note.txt", "note\n"}},
      {{"ReadMe.Txt", "mixed\n"}, {"dup.txt", "first dup\n"}},
  };
  for (size_t k = 0; k < std::size(kChoices); ++k) {
    SCOPED_TRACE(k);
    // Each case starts with an empty folder, so a file left by the one before cannot pass for a
    // result. The archive is compared too, because extracting must not change it.
    std::filesystem::remove_all(host_d("out"));
    make_dir(host_d("out"));
    open(kChoices[k].selected, kChoices[k].tagged);
    keys("d:\\out\r");
    extract_selected_command(MemberTags);
    EXPECT_EQ(files_in(host_d("out")), written[k]);
    EXPECT_EQ(read_file(host_c("work/data.arc")), archive_without({}));
  }
}

TEST_F(AlikeMembersTest, ViewAndPrintShowTheMemberUnderTheBar) {
  write_file(root + "/pager.sh", "#!/bin/sh\ncat \"$1\" >> '" + root + "/seen.txt'\n");
  make_dir(root + "/bin");
  write_file(root + "/bin/lp", "#!/bin/sh\ncat >> '" + root + "/printed.txt'\n");
  chmod_x(root + "/pager.sh");
  chmod_x(root + "/bin/lp");
  setenv("PAGER", (root + "/pager.sh").c_str(), 1);
  setenv("PATH", (root + "/bin:" + std::getenv("PATH")).c_str(), 1);
  for (int i : {1, 2, 3, 4}) {
    open(i);
    view_member();
    print_members(MemberTags);
  }
  EXPECT_EQ(read_file(root + "/seen.txt"), "mixed\nlower\nfirst dup\nsecond dup\n");
  EXPECT_EQ(read_file(root + "/printed.txt"), "mixed\n\flower\n\ffirst dup\n\fsecond dup\n\f");
  EXPECT_TRUE(work_folders_in(host_c("work")).empty());
}

// The new archive's directory reads DUP.TXT whichever twin was copied, so only the content from
// arc p shows that it was the first. The form feed after it is arc's own.
TEST_F(AlikeMembersTest, CopyIntoAnotherArchiveTakesTheTwinMeant) {
  open(3);
  keys("d:\\new.arc\r");
  extract_selected_command(MemberTags);
  EXPECT_EQ(members_of("D:\\NEW.ARC"), std::vector<std::string>{"DUP.TXT"});
  std::FILE* p = popen(("arc p '" + host_d("new.arc") + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char text[64] = {};
  size_t n = std::fread(text, 1, sizeof text - 1, p);
  pclose(p);
  EXPECT_EQ(std::string(text, n), "first dup\n\f");
  EXPECT_TRUE(work_folders_in(host_d("")).empty());
}

}  // namespace
