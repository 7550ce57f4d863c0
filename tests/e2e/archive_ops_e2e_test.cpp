// The archive commands of the whole program in a real terminal: mivo in
// tmux with its own mivo-cmd, pkarc and pkxarc over Debian's arc, and the
// archives checked afterwards with nomarch.
#include <gtest/gtest.h>

#include "e2e/ops_e2e_support.h"

namespace ops_e2e {
namespace {

const std::string kAlpha = "alpha alpha alpha alpha alpha alpha alpha alpha\n";
const std::string kBeta = "beta is the second file\nwith two lines\n";
const std::string kGamma = "gamma\n";
const std::string kDelta = "delta delta delta\n";

class ArchiveOpsE2E : public OpsE2E {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    write_file("work/alpha.txt", kAlpha);
    write_file("work/beta.txt", kBeta);
    write_file("work/gamma.txt", kGamma);
    write_file("work/delta.txt", kDelta);
    fs::create_directories(host("out"));
  }
};

TEST_F(ArchiveOpsE2E, AddExtractViewPickAndMoveOnRealArchives) {
  const std::string pager = make_logging_pager();
  start("work", "'*.*'", {"PAGER=" + pager});
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF FILES")) << dump();
  EXPECT_TRUE(shows_at(2, 1, "Current Drive: C:\\WORK\\*.*"));
  EXPECT_TRUE(shows_at(2, 58, "QTY FILES: 4"));
  EXPECT_TRUE(shows_at(6, 18, "ALPHA.TXT"));
  EXPECT_TRUE(shows_at(9, 18, "GAMMA.TXT"));

  // Two files tagged, then A and a new archive's name.
  session_->send_keys("t Down t");
  EXPECT_TRUE(tagged_bar_on(7)) << dump();
  EXPECT_TRUE(tagged_entry_on(6));
  EXPECT_TRUE(tag_indicator_shown());
  session_->send_keys("a");
  ASSERT_TRUE(shows_at(3, 22, " Add the TAGGED files to an Archive ")) << dump();
  EXPECT_TRUE(shows_at(5, 17, "Enter the [d:\\path\\]filename.ARC"));
  session_->send_text("new.arc");
  EXPECT_TRUE(shows_at(9, 18, "NEW.ARC")) << dump();
  session_->send_keys("Enter");

  // The list is read again: the archive is in it, the bar on top, no tags.
  ASSERT_TRUE(shows_at(2, 58, "QTY FILES: 5")) << dump();
  EXPECT_TRUE(shows_at(10, 18, "NEW.ARC"));
  EXPECT_TRUE(only_bar_on(6)) << dump();
  EXPECT_TRUE(plain_bar_on(6));
  EXPECT_TRUE(tag_indicator_blank());
  EXPECT_FALSE(light_red(cell(pane(), 7, 20)));
  EXPECT_EQ(members_per_nomarch(host("work/new.arc")), (std::set<std::string>{"ALPHA.TXT", "BETA.TXT"}));
  EXPECT_TRUE(exists("work/alpha.txt"));  // an add keeps its sources
  EXPECT_TRUE(exists("work/beta.txt"));

  // Open it, with GAMMA.TXT tagged in the list.
  session_->send_keys("Down Down Down t Down");
  EXPECT_TRUE(tagged_entry_on(9));
  EXPECT_TRUE(plain_bar_on(10));
  EXPECT_TRUE(tag_indicator_shown());
  session_->send_keys("Enter");
  ASSERT_TRUE(shows_at(1, 1, "ARCHIVE: C:\\WORK\\NEW.ARC")) << dump();
  EXPECT_TRUE(shows_at(1, 58, "QTY FILES: 2"));
  EXPECT_TRUE(shows_at(6, 8, "ALPHA.TXT"));
  EXPECT_TRUE(shows_at(7, 8, "BETA.TXT"));
  EXPECT_TRUE(plain_bar_on(6, 10));

  // X on BETA.TXT into another folder: a saving run that puts the screen
  // back as it was.
  session_->send_keys("Down");
  EXPECT_TRUE(plain_bar_on(7, 10));
  const std::vector<std::string> archive_screen = settled_rows();
  session_->send_keys("x");
  ASSERT_TRUE(screen_shows(" EXTRACT FILE BETA.TXT FROM ARCHIVE NEW.ARC ")) << dump();
  EXPECT_TRUE(shows_at(5, 11, "DESTINATION OPTIONS:"));
  EXPECT_TRUE(shows_at(11, 20, "C:\\WORK "));  // the default, ListDir
  session_->send_text("c:\\out");
  EXPECT_TRUE(shows_at(11, 20, "C:\\OUT "));
  session_->send_keys("Enter");
  ASSERT_TRUE(file_eventually("out/beta.txt", true));
  EXPECT_TRUE(eventually([&] { return slurp(host("out/beta.txt")) == kBeta; }));
  EXPECT_FALSE(exists("out/alpha.txt"));
  EXPECT_TRUE(eventually([&] { return rows() == archive_screen; })) << dump();
  EXPECT_TRUE(plain_bar_on(7, 10));

  // V on BETA.TXT: the pager gets the member from the work folder beside
  // the archive, which is gone after.
  session_->send_keys("v");
  ASSERT_TRUE(eventually([&] { return slurp(host("pager.log")).find(kBeta) != std::string::npos; }))
      << slurp(host("pager.log"));
  EXPECT_TRUE(shown_from_a_work_folder(slurp(host("pager.log")), "work", "beta.txt", kBeta)) << slurp(host("pager.log"));
  EXPECT_TRUE(eventually([&] { return rows() == archive_screen; })) << dump();
  EXPECT_TRUE(eventually([&] { return work_folders_in(host("work")).empty(); }));
  EXPECT_TRUE(plain_bar_on(7, 10));
  EXPECT_TRUE(cooked(slurp(host("pager.stty")))) << slurp(host("pager.stty"));

  // A from archive mode: the source prompt with the start folder as its
  // default, the picker, one file tagged there, Enter.
  session_->send_keys("a");
  ASSERT_TRUE(screen_shows(" ADD FILES TO ARCHIVE NEW.ARC ")) << dump();
  EXPECT_TRUE(shows_at(5, 21, "SELECT A SOURCE DRIVE\\PATH."));
  EXPECT_TRUE(shows_at(10, 20, ">C:\\WORK\\*.*")) << dump();  // the default is written over the blank of "> "
  session_->send_keys("Enter");
  const std::string highlighted = "Press <CR> to Add the highlighted file to archive NEW.ARC";
  const std::string tagged = "Press <CR> to Add the tagged files to archive NEW.ARC    ";
  ASSERT_TRUE(shows_at(1, 1, highlighted)) << dump();
  EXPECT_TRUE(light_cyan(cell(pane(), 1, 1)));
  EXPECT_TRUE(shows_at(2, 58, "QTY FILES: 5"));
  EXPECT_TRUE(only_bar_on(6));
  session_->send_keys("Down Down Down");
  EXPECT_TRUE(shows_at(9, 18, "GAMMA.TXT"));
  EXPECT_TRUE(plain_bar_on(9));  // the outer list's tag is not the picker's
  EXPECT_TRUE(tag_indicator_blank());
  session_->send_keys("t");
  EXPECT_TRUE(shows_at(1, 1, tagged)) << dump();
  EXPECT_TRUE(eventually([&] { return light_red(cell(pane(), 1, 1)); }));
  EXPECT_TRUE(tagged_bar_on(9));
  session_->send_keys("Enter");

  // Back in the archive, read again: the new member, the bar on top.
  ASSERT_TRUE(shows_at(1, 58, "QTY FILES: 3")) << dump();
  EXPECT_TRUE(shows_at(1, 1, "ARCHIVE: C:\\WORK\\NEW.ARC"));
  EXPECT_TRUE(shows_at(8, 8, "GAMMA.TXT"));
  EXPECT_TRUE(only_bar_on(6, 10)) << dump();
  EXPECT_TRUE(tag_indicator_blank());
  EXPECT_EQ(members_per_nomarch(host("work/new.arc")),
            (std::set<std::string>{"ALPHA.TXT", "BETA.TXT", "GAMMA.TXT"}));
  EXPECT_TRUE(exists("work/gamma.txt"));

  // Esc: the file list again with its bar where it was; the picker took
  // the list's tags, and the indicator agrees.
  session_->send_keys("Escape");
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF FILES")) << dump();
  EXPECT_TRUE(shows_at(10, 18, "NEW.ARC"));
  EXPECT_TRUE(only_bar_on(10)) << dump();
  EXPECT_FALSE(light_red(cell(pane(), 9, 20)));
  EXPECT_TRUE(tag_indicator_blank()) << dump();

  // M on DELTA.TXT: into the archive, and away from the folder.
  session_->send_keys("Home Down Down");
  EXPECT_TRUE(plain_bar_on(8));
  EXPECT_TRUE(shows_at(8, 18, "DELTA.TXT"));
  session_->send_keys("m");
  ASSERT_TRUE(shows_at(3, 25, " Move DELTA.TXT to an Archive ")) << dump();
  session_->send_text("new.arc");
  EXPECT_TRUE(shows_at(9, 20, "NEW.ARC"));
  session_->send_keys("Enter");
  ASSERT_TRUE(shows_at(2, 58, "QTY FILES: 4")) << dump();
  EXPECT_TRUE(shows_at(8, 18, "GAMMA.TXT"));
  EXPECT_TRUE(shows_at(9, 18, "NEW.ARC"));
  EXPECT_TRUE(only_bar_on(6)) << dump();
  EXPECT_FALSE(exists("work/delta.txt"));
  EXPECT_EQ(members_per_nomarch(host("work/new.arc")),
            (std::set<std::string>{"ALPHA.TXT", "BETA.TXT", "DELTA.TXT", "GAMMA.TXT"}));

  quit_with_esc();
}

TEST_F(ArchiveOpsE2E, ExtractAllIntoAnotherArchiveDeleteMembersAndMoveFromArchiveMode) {
  ASSERT_EQ(std::system(("cd " + quote(host("work")) +
                         " && arc a data.arc alpha.txt beta.txt gamma.txt >/dev/null 2>&1")
                            .c_str()),
            0);
  start("work", "data.arc");
  ASSERT_TRUE(shows_at(1, 1, "ARCHIVE: C:\\WORK\\DATA.ARC")) << dump();
  EXPECT_TRUE(shows_at(1, 58, "QTY FILES: 3"));
  EXPECT_TRUE(shows_at(7, 8, "beta.txt")) << dump();  // names as arc stored them

  // Esc at the destination dialogue, after typing: nothing runs.
  const std::vector<std::string> opened = settled_rows();
  session_->send_keys("x");
  ASSERT_TRUE(screen_shows(" EXTRACT FILE alpha.txt FROM ARCHIVE DATA.ARC ")) << dump();
  session_->send_text("c:\\out");
  EXPECT_TRUE(shows_at(11, 20, "C:\\OUT "));
  session_->send_keys("Escape");
  EXPECT_TRUE(eventually([&] { return rows() == opened; })) << dump();
  EXPECT_TRUE(fs::is_empty(host("out")));

  // E with an archive's name: every member goes through "@" into it.
  session_->send_keys("Down t");
  EXPECT_TRUE(tagged_bar_on(7, 10));
  session_->send_keys("e");
  ASSERT_TRUE(screen_shows(" EXTRACT ALL FILES FROM ARCHIVE DATA.ARC ")) << dump();
  session_->send_text("copy.arc");
  EXPECT_TRUE(shows_at(11, 20, "COPY.ARC"));
  session_->send_keys("Enter");
  ASSERT_TRUE(eventually([&] { return members_per_nomarch(host("work/copy.arc")).size() == 3; }));
  EXPECT_EQ(members_per_nomarch(host("work/copy.arc")),
            (std::set<std::string>{"ALPHA.TXT", "BETA.TXT", "GAMMA.TXT"}));
  EXPECT_TRUE(eventually([&] { return work_folders_in(host("work")).empty(); }));
  ASSERT_TRUE(shows_at(1, 58, "QTY FILES: 3")) << dump();
  EXPECT_TRUE(only_bar_on(6, 10)) << dump();
  EXPECT_TRUE(plain_bar_on(6, 10));
  EXPECT_FALSE(light_red(cell(pane(), 7, 10)));  // the tag is gone
  EXPECT_TRUE(tag_indicator_blank());
  EXPECT_EQ(members_per_nomarch(host("work/data.arc")),
            (std::set<std::string>{"ALPHA.TXT", "BETA.TXT", "GAMMA.TXT"}));
  EXPECT_TRUE(exists("work/alpha.txt"));  // the folder's own files stay

  // D on the highlighted member, answered N: nothing changes.
  const std::vector<std::string> before = settled_rows();
  session_->send_keys("d");
  ASSERT_TRUE(shows_at(6, 22, "  <-- DELETE THIS FILE? ")) << dump();
  EXPECT_TRUE(shows_at(6, 46, " (Y/N) "));
  session_->send_keys("n");
  EXPECT_TRUE(eventually([&] { return rows() == before; })) << dump();

  // Two members tagged, D and Y: pkarc deletes both, the list is read again.
  session_->send_keys("t Down Down t");
  EXPECT_TRUE(tagged_bar_on(8, 10));
  EXPECT_TRUE(tag_indicator_shown());
  session_->send_keys("d");
  ASSERT_TRUE(shows_at(2, 11, " ARE YOU SURE YOU WANT TO DELETE THE TAGGED FILES? ")) << dump();
  EXPECT_TRUE(shows_at(2, 61, " (Y/N) "));
  session_->send_keys("y");
  ASSERT_TRUE(shows_at(1, 58, "QTY FILES: 1")) << dump();
  EXPECT_TRUE(shows_at(6, 8, "beta.txt    "));
  EXPECT_TRUE(shows_at(7, 8, "            "));
  EXPECT_TRUE(only_bar_on(6, 10)) << dump();
  EXPECT_TRUE(tag_indicator_blank());
  EXPECT_EQ(members_per_nomarch(host("work/data.arc")), (std::set<std::string>{"BETA.TXT"}));

  // M from archive mode with a typed source: both tagged files move in.
  write_file("src/one.c", "int one;\n");
  write_file("src/two.c", "int two;\n");
  session_->send_keys("m");
  ASSERT_TRUE(screen_shows(" MOVE FILES INTO ARCHIVE DATA.ARC ")) << dump();
  session_->send_text("\\src\\*.*");
  session_->send_keys("Enter");
  ASSERT_TRUE(shows_at(1, 1, "Press <CR> to Move the highlighted file to archive DATA.ARC")) << dump();
  EXPECT_TRUE(shows_at(2, 1, "Current Drive: C:\\SRC\\*.*"));
  session_->send_keys("t Down t");
  EXPECT_TRUE(shows_at(1, 1, "Press <CR> to Move the tagged files to archive DATA.ARC    ")) << dump();
  session_->send_keys("Enter");
  ASSERT_TRUE(shows_at(1, 58, "QTY FILES: 3")) << dump();
  EXPECT_TRUE(only_bar_on(6, 10));
  EXPECT_TRUE(tag_indicator_blank());
  EXPECT_EQ(members_per_nomarch(host("work/data.arc")), (std::set<std::string>{"BETA.TXT", "ONE.C", "TWO.C"}));
  EXPECT_FALSE(exists("src/one.c"));
  EXPECT_FALSE(exists("src/two.c"));

  quit_with_esc();
}

TEST_F(ArchiveOpsE2E, ViewBesideALeftOverAtFolderWorksAndLeavesItAlone) {
  ASSERT_EQ(std::system(("cd " + quote(host("work")) + " && arc a data.arc beta.txt >/dev/null 2>&1").c_str()), 0);
  fs::create_directories(host("work/@"));
  const std::string pager = make_logging_pager();
  start("work", "data.arc", {"PAGER=" + pager});
  ASSERT_TRUE(shows_at(6, 8, "beta.txt")) << dump();
  const std::vector<std::string> archive_screen = rows();
  session_->send_keys("v");
  ASSERT_TRUE(eventually([&] { return slurp(host("pager.log")).find(kBeta) != std::string::npos; }));
  EXPECT_TRUE(shown_from_a_work_folder(slurp(host("pager.log")), "work", "beta.txt", kBeta)) << slurp(host("pager.log"));
  EXPECT_TRUE(eventually([&] { return rows() == archive_screen; })) << dump();
  EXPECT_TRUE(fs::is_empty(host("work/@")));
  EXPECT_TRUE(work_folders_in(host("work")).empty());
  quit_with_esc();
}

}  // namespace
}  // namespace ops_e2e
