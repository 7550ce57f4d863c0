// Member names are data from the archive: they go to the tools as literal
// words, and a name that could leave the work folder or reach the terminal
// raw is never extracted.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/unwritable.h"
#include "archiver/archive_ops.h"
#include "archiver/archive_steps.h"
#include "archiver/archiver_test_fixture.h"
#include "screen/sound.h"

namespace {

class MemberNamesTest : public ArchiverTest {
 protected:
  // The folder on D: is made here so that the extractions to D:\OUT have a place to go.
  void SetUp() override {
    ArchiverTest::SetUp();
    sound_quiet(true);
    setenv("EXTRACT", "1", 1);
    make_dir(host_d("out"));
  }
  // Writes the archive anew and shows it with the bar on the given index, so each call starts from
  // known members.
  void open(const std::vector<std::string>& names, int selected = 0) {
    write_arc(host_c("work/data.arc"), names);
    show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC", selected);
  }
  // The answer must end in a carriage return and is queued first, as the command asks for the
  // target while it runs.
  void extract_to(const char* answer) {
    keys(answer);
    extract_selected_command(MemberTags);
  }
};

TEST_F(MemberNamesTest, NamesThatLeaveTheWorkFolderAreRefusedForViewPrintAndExtract) {
  // These two lie where the bad names would lead from a work folder inside C:\WORK: one level up
  // and at the root. Their contents are compared at the end.
  write_file(host_c("work/evil.txt"), "the user's own\n");
  write_file(host_c("x"), "the root's own\n");
  // Parent folders with either slash, a drive, and control bytes including 0x7F. The bad name
  // comes first in the archive and is thus the one under the bar.
  for (const char* bad : {"..\\EVIL.TXT", "..\\..\\X", "../EVIL.TXT", "C:EVIL.TXT", "\x1b[2J\x07.TXT", "A\x7F"}) {
    SCOPED_TRACE(bad);
    open({bad, "GOOD.TXT"});
    std::string before = screen_dump();
    int beeps = sound_beep_count();
    view_member();
    EXPECT_EQ(message_seen(), std::string(" * MEMBER NAME NOT ALLOWED: ") + bad + " * ");
    print_members(MemberTags);
    extract_to("other.arc\r");
    extract_to("d:\\out\r");
    // One beep for each of the four refused commands: view, print and two extractions, of which
    // one has an archive as its target.
    EXPECT_EQ(sound_beep_count() - beeps, 4);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(screen_dump(), before);  // the message row is put back
    EXPECT_TRUE(work_folders_in(host_c("work")).empty());
    EXPECT_FALSE(exists(host_c("work/other.arc")));
  }
  EXPECT_EQ(read_file(host_c("work/evil.txt")), "the user's own\n");
  EXPECT_EQ(read_file(host_c("x")), "the root's own\n");
  EXPECT_EQ(out, "");
}

// Members 0 and 2 are refused and 1 and 3 go through in the same command. The message names the
// first one refused, and all four tags are still there after both commands.
TEST_F(MemberNamesTest, TaggedRefusedMembersAreLeftOutAndStayTagged) {
  open({"..\\EVIL.TXT", "A.TXT", "\x1b]0;X\x07", "B.TXT"});
  tag(MemberTags, {0, 1, 2, 3});
  extract_to("d:\\out\r");
  print_members(MemberTags);
  EXPECT_EQ(commands(), (std::vector<std::string>{"PKXARC -X C:\\WORK\\DATA.ARC D:\\OUT A.TXT B.TXT",
                                                  "PKXARC -P C:\\WORK\\DATA.ARC  A.TXT B.TXT"}));
  EXPECT_EQ(message_seen(), " * MEMBER NAME NOT ALLOWED: ..\\EVIL.TXT * ");
  EXPECT_EQ(ShellState.tagged_count, 4);
  EXPECT_EQ(MemberTags.flags[0] + MemberTags.flags[2], 2);
}

TEST_F(MemberNamesTest, NamesGoAsOneLiteralWordEach) {
  open({"A B.TXT", "*.TXT", "Q\"T.TXT", "C.TXT"});
  // Each odd name is deleted and, but for the one with a blank, viewed. show_archive puts the list
  // and its bar back between the two.
  for (int i = 0; i < 3; ++i) {
    ListView.selected = static_cast<int16_t>(i);
    delete_members(MemberTags);
    show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC", i);
    // The recording interpreter splits at blanks, as mivo-cmd does not.
    if (i > 0) view_member();
  }
  tag(MemberTags, {0, 1, 3});
  delete_members(MemberTags);
  // A blank or a quote puts the word in quotes, with an inner quote doubled; the star goes as it
  // is. LIST is given the extracted file under a name that has neither star nor quote.
  EXPECT_EQ(commands(), (std::vector<std::string>{
                            "PKARC -D C:\\WORK\\DATA.ARC \"A B.TXT\"",
                            "PKARC -D C:\\WORK\\DATA.ARC *.TXT",
                            "PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@* *.TXT",
                            "LIST C:\\WORK\\@*\\_~1.TXT",
                            "PKARC -D C:\\WORK\\DATA.ARC \"Q\"\"T.TXT\"",
                            "PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@* \"Q\"\"T.TXT\"",
                            "LIST C:\\WORK\\@*\\QT~1.TXT",
                            "PKARC -D C:\\WORK\\DATA.ARC \"A B.TXT\" *.TXT C.TXT",
                        }));
  EXPECT_TRUE(work_folders_in(host_c("work")).empty());
}

// A name that occurs once goes plain; one that has a double in any case gets a colon and its
// place, counted from 1. ReadMe.Txt at index 2 becomes ReadMe.Txt:3. X:1 is unique but would read
// as place 1 of X, so it goes as X:1:7.
TEST_F(MemberNamesTest, AMemberCalledLikeAnotherGoesByItsPlace) {
  unsetenv("EXTRACT");
  // Alike in any case, exact twins, and a unique name that reads as a place.
  open({"README.TXT", "A.TXT", "ReadMe.Txt", "DUP.TXT", "DUP.TXT", "readme.txt", "X:1", "A B.TXT", "a b.txt"});
  // Index and bar row are set together so that they point at the same member.
  auto on = [](int i) {
    ListView.selected = static_cast<int16_t>(i);
    ListView.bar_row = static_cast<int16_t>(kListFirstRow + i);
  };
  on(2);
  delete_members(MemberTags);
  on(4);
  view_member();
  on(1);
  print_members(MemberTags);
  on(0);
  // With or without the closing backslash the command gets D:\OUT.
  extract_to("d:\\out\\\r");
  on(7);
  extract_to("d:\\out\r");
  on(6);
  delete_members(MemberTags);
  tag(MemberTags, {1, 3, 5, 8});
  delete_members(MemberTags);
  // Tagged as 4 and then 1, yet the command names them in the order of the archive.
  tag(MemberTags, {4, 1});
  print_members(MemberTags);
  EXPECT_EQ(commands(), (std::vector<std::string>{
                            "PKARC -D C:\\WORK\\DATA.ARC ReadMe.Txt:3",
                            "PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@* DUP.TXT:5",
                            "PKXARC -P C:\\WORK\\DATA.ARC A.TXT",
                            "PKXARC -X C:\\WORK\\DATA.ARC D:\\OUT README.TXT:1",
                            "PKXARC -X C:\\WORK\\DATA.ARC D:\\OUT \"A B.TXT:8\"",
                            "PKARC -D C:\\WORK\\DATA.ARC X:1:7",
                            "PKARC -D C:\\WORK\\DATA.ARC A.TXT DUP.TXT:4 readme.txt:6 \"a b.txt:9\"",
                            "PKXARC -P C:\\WORK\\DATA.ARC  A.TXT DUP.TXT:5",
                        }));
}

// Deleting and the four ways of archiving picked files are each refused with a beep, which makes
// five, and no command is run. The second half reaches the same refusal from the file list.
TEST_F(MemberNamesTest, ReadOnlyArchiveIsNotRewritten) {
  open({"A.TXT", "B.TXT"});
  const std::string bytes = read_file(host_c("work/data.arc"));
  make_unwritable(host_c("work/data.arc"));
  std::string before = screen_dump();
  int beeps = sound_beep_count();
  delete_members(MemberTags);
  EXPECT_EQ(message_seen(), " * ARCHIVE IS READ-ONLY * ");
  for (char letter : {'A', 'F', 'M', 'U'}) archive_picked_files(letter, nullptr);
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(screen_dump(), before);
  EXPECT_EQ(sound_beep_count() - beeps, 5);

  // From the file list, the archive typed at the prompt.
  write_file(host_c("work/new.txt"), "n");
  show_file_list("C:\\WORK", "C:\\WORK\\*.*");
  tag(FileTags, {1});
  for (char letter : {'A', 'F', 'M', 'U'}) {
    keys("data.arc\r");
    archive_listed_files(FileTags, letter);
    EXPECT_EQ(message_seen(), " * ARCHIVE IS READ-ONLY * ");
  }
  EXPECT_TRUE(commands().empty());
  // The refusal leaves the tag, the archive's bytes and the file list's wildcard as they were.
  EXPECT_EQ(ShellState.tagged_count, 1);
  EXPECT_EQ(read_file(host_c("work/data.arc")), bytes);
  EXPECT_STREQ(SourceSpec.c_str(), "C:\\WORK\\*.*");
}

}  // namespace
