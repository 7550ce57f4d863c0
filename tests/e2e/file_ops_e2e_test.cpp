// The file commands of the whole program in a real terminal: copy, the
// overwrite question, rename, delete and a new mask, each checked on the
// disk and on the screen.
#include <gtest/gtest.h>

#include "e2e/ops_e2e_support.h"

namespace ops_e2e {
namespace {

const std::string kAlpha = "alpha\n";
const std::string kBeta = "beta, the file that is copied\n";
const std::string kGamma = "gamma, the file that is renamed\n";
const std::string kReadme = "read me\n";
const std::string kStale = "a stale copy, longer than the file that replaces it\n";

std::time_t mtime(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

class FileOpsE2E : public OpsE2E {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    write_file("work/alpha.txt", kAlpha);
    write_file("work/beta.txt", kBeta);
    write_file("work/gamma.txt", kGamma);
    write_file("work/readme.doc", kReadme);
    write_file("backup/old.txt", "old\n");  // a folder with a file is a destination folder
  }

  // Alt-C or Alt-M on the highlighted file, with the answer typed.
  void copy_or_move(const char* key, const std::string& title, const std::string& answer) {
    session_->send_keys(key);
    ASSERT_TRUE(shows_at(3, 11, title)) << dump();
    session_->send_text(answer);
    session_->send_keys("Enter");
  }
};

TEST_F(FileOpsE2E, CopyOverwriteRenameDeleteAndANewMask) {
  start("work", "'*.*'");
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF FILES")) << dump();
  EXPECT_TRUE(shows_at(2, 58, "QTY FILES: 4"));

  // Alt-C on BETA.TXT into \BACKUP: the prompt, then a same-drive copy
  // that reads the list again with the bar on top.
  session_->send_keys("Down");
  EXPECT_TRUE(plain_bar_on(7));
  session_->send_keys("M-c");
  ASSERT_TRUE(shows_at(3, 11, " COPY C:\\WORK\\BETA.TXT TO:")) << dump();
  EXPECT_TRUE(shows_at(4, 12, ">"));
  EXPECT_TRUE(shows_at(5, 11, " Provide a Drive:\\Path\\[Newfname].  ESC Cancels."));
  {
    Pane p = pane();
    EXPECT_EQ(cell(p, 3, 17).bg, kBlue);  // the source in yellow on blue
    EXPECT_TRUE(cell(p, 3, 17).fg == 11 || (cell(p, 3, 17).fg == 3 && cell(p, 3, 17).bold));
    EXPECT_TRUE(light_cyan(cell(p, 3, 12)));
  }
  session_->send_text("\\backup");
  EXPECT_TRUE(shows_at(4, 13, "\\BACKUP"));
  session_->send_keys("Enter");
  ASSERT_TRUE(eventually([&] { return slurp(host("backup/beta.txt")) == kBeta; }));
  EXPECT_EQ(mtime(host("backup/beta.txt")), mtime(host("work/beta.txt")));
  EXPECT_EQ(slurp(host("work/beta.txt")), kBeta);
  EXPECT_TRUE(only_bar_on(6)) << dump();
  EXPECT_TRUE(shows_at(4, 17, "   Filename       Size       Date      Time"));  // the prompt is gone
  EXPECT_TRUE(shows_at(7, 18, "BETA.TXT"));

  // A second copy over a stale, longer file: an arrow is a No that keeps
  // it (and moves no bar), Y replaces it and cuts it to the copied length.
  write_file("backup/beta.txt", kStale);
  session_->send_keys("Down");
  EXPECT_TRUE(plain_bar_on(7));
  copy_or_move("M-c", " COPY C:\\WORK\\BETA.TXT TO:", "\\backup");
  ASSERT_TRUE(shows_at(4, 11, " C:\\BACKUP\\BETA.TXT ALREADY EXISTS!")) << dump();
  EXPECT_TRUE(shows_at(5, 11, " Overwrite it? (Y/N) "));
  EXPECT_EQ(cell(pane(), 5, 11).bg, kRed);
  session_->send_keys("Up");
  EXPECT_TRUE(shows_at(5, 17, " ============   ========")) << dump();
  EXPECT_TRUE(only_bar_on(7));  // nothing read again
  EXPECT_EQ(slurp(host("backup/beta.txt")), kStale);

  copy_or_move("M-c", " COPY C:\\WORK\\BETA.TXT TO:", "\\backup");
  ASSERT_TRUE(shows_at(5, 11, " Overwrite it? (Y/N) ")) << dump();
  session_->send_keys("y");
  ASSERT_TRUE(eventually([&] { return slurp(host("backup/beta.txt")) == kBeta; }))
      << slurp(host("backup/beta.txt"));
  EXPECT_TRUE(only_bar_on(6)) << dump();

  // Alt-M with a bare name renames GAMMA.TXT within the folder.
  session_->send_keys("Down Down");
  EXPECT_TRUE(plain_bar_on(8));
  copy_or_move("M-m", " MOVE or RENAME C:\\WORK\\GAMMA.TXT TO:", "delta.txt");
  ASSERT_TRUE(file_eventually("work/gamma.txt", false));
  EXPECT_EQ(slurp(host("work/delta.txt")), kGamma);
  ASSERT_TRUE(shows_at(8, 18, "DELTA.TXT")) << dump();
  EXPECT_TRUE(shows_at(9, 18, "README.DOC"));
  EXPECT_TRUE(shows_at(2, 58, "QTY FILES: 4"));
  EXPECT_TRUE(only_bar_on(6));

  // D on DELTA.TXT: the question on the bar's row; Esc changes nothing,
  // Y deletes it and the bar goes one row up, on the entry before it.
  session_->send_keys("Down Down");
  EXPECT_TRUE(plain_bar_on(8));
  const std::vector<std::string> list = settled_rows();
  session_->send_keys("d");
  ASSERT_TRUE(shows_at(8, 32, "  <-- DELETE THIS FILE? ")) << dump();
  session_->send_keys("Escape");
  EXPECT_TRUE(eventually([&] { return rows() == list; })) << dump();
  EXPECT_TRUE(exists("work/delta.txt"));
  session_->send_keys("d");
  ASSERT_TRUE(shows_at(8, 32, "  <-- DELETE THIS FILE? ")) << dump();
  EXPECT_TRUE(shows_at(8, 55, " (Y/N) "));
  EXPECT_TRUE(shows_at(8, 18, "DELTA.TXT    "));
  session_->send_keys("y");
  ASSERT_TRUE(file_eventually("work/delta.txt", false));
  ASSERT_TRUE(shows_at(2, 58, "QTY FILES: 3")) << dump();
  EXPECT_TRUE(shows_at(8, 18, "README.DOC"));
  EXPECT_TRUE(only_bar_on(7)) << dump();
  EXPECT_TRUE(shows_at(7, 18, "BETA.TXT"));
  EXPECT_TRUE(exists("work/beta.txt"));

  // C with a new mask on the same folder: the tags go, the bar is on top.
  session_->send_keys("t");
  EXPECT_TRUE(tag_indicator_shown());
  session_->send_keys("c");
  ASSERT_TRUE(shows_at(3, 30, " CHANGE DRIVE:\\PATH ")) << dump();
  EXPECT_TRUE(shows_at(9, 20, ">C:\\WORK\\*.*"));
  session_->send_text("\\work\\*.txt");
  EXPECT_TRUE(shows_at(9, 21, "\\WORK\\*.TXT "));
  session_->send_keys("Enter");
  ASSERT_TRUE(shows_at(2, 1, "Current Drive: C:\\WORK\\*.TXT")) << dump();
  EXPECT_TRUE(shows_at(2, 58, "QTY FILES: 2"));
  EXPECT_TRUE(shows_at(6, 18, "ALPHA.TXT"));
  EXPECT_TRUE(shows_at(7, 18, "BETA.TXT"));
  EXPECT_TRUE(shows_at(8, 18, "          "));
  EXPECT_TRUE(only_bar_on(6)) << dump();
  EXPECT_TRUE(tag_indicator_blank());
  EXPECT_FALSE(light_red(cell(pane(), 7, 20)));
  EXPECT_TRUE(exists("work/readme.doc"));

  quit_with_esc();
}

// backup-2020.arc to backup-2023.arc are listed by their aliases, which
// the first delete renumbers: the tagged delete takes the tagged files.
TEST_F(FileOpsE2E, TaggedDeleteTakesTheTaggedFilesWhoseAliasesRenumber) {
  for (int year = 2020; year <= 2023; ++year)
    write_file("arcs/backup-" + std::to_string(year) + ".arc", "backup " + std::to_string(year) + "\n");
  start("arcs", "");
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF ARCHIVED FILES")) << dump();
  EXPECT_TRUE(shows_at(2, 58, "QTY FILES: 4"));
  EXPECT_TRUE(shows_at(6, 18, "BACKUP~1.ARC"));
  EXPECT_TRUE(shows_at(7, 18, "BACKUP~2.ARC"));

  session_->send_keys("t Down t");
  EXPECT_TRUE(tagged_bar_on(7)) << dump();
  EXPECT_TRUE(tag_indicator_shown());
  session_->send_keys("d");
  ASSERT_TRUE(shows_at(2, 11, " ARE YOU SURE YOU WANT TO DELETE THE TAGGED FILES? ")) << dump();
  session_->send_keys("y");
  ASSERT_TRUE(shows_at(2, 58, "QTY FILES: 2")) << dump();
  EXPECT_FALSE(exists("arcs/backup-2020.arc"));
  EXPECT_FALSE(exists("arcs/backup-2021.arc"));
  EXPECT_TRUE(exists("arcs/backup-2022.arc"));
  EXPECT_TRUE(exists("arcs/backup-2023.arc"));
  EXPECT_TRUE(shows_at(6, 18, "BACKUP~1.ARC"));
  EXPECT_TRUE(shows_at(7, 18, "BACKUP~2.ARC"));
  EXPECT_TRUE(only_bar_on(6)) << dump();
  EXPECT_TRUE(tag_indicator_blank());

  quit_with_esc();
}

// backup-set-1.arc to -5.arc, of one size and time, are BACKUP~1 to ~5;
// another program removes files while the list is shown, and every alias
// after a removed file names the next one. D acts on the listed files only.
TEST_F(FileOpsE2E, DeleteInAFolderChangedUnderTheListTakesTheListedFile) {
  for (int n = 1; n <= 5; ++n) write_file("sets/backup-set-" + std::to_string(n) + ".arc", "same\n");
  start("sets", "");
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF ARCHIVED FILES")) << dump();
  session_->send_keys("Down Down");
  EXPECT_TRUE(plain_bar_on(8)) << dump();
  EXPECT_TRUE(shows_at(8, 18, "BACKUP~3.ARC"));
  fs::remove(host("sets/backup-set-1.arc"));
  session_->send_keys("d");
  ASSERT_TRUE(shows_at(8, 32, "  <-- DELETE THIS FILE? ")) << dump();
  session_->send_keys("y");
  ASSERT_TRUE(shows_at(2, 58, "QTY FILES: 3")) << dump();
  EXPECT_FALSE(exists("sets/backup-set-3.arc"));
  EXPECT_TRUE(exists("sets/backup-set-4.arc"));

  // Tagged: ~1 (set 2) and ~3 (set 5); set 2 goes behind the list's back.
  session_->send_keys("Home t Down Down t");
  EXPECT_TRUE(tagged_bar_on(8)) << dump();
  fs::remove(host("sets/backup-set-2.arc"));
  session_->send_keys("d");
  ASSERT_TRUE(shows_at(2, 11, " ARE YOU SURE YOU WANT TO DELETE THE TAGGED FILES? ")) << dump();
  session_->send_keys("y");
  EXPECT_TRUE(session_->wait_for("* C:\\SETS\\BACKUP~1.ARC IS GONE OR CHANGED, SKIPPED *")) << dump();
  ASSERT_TRUE(shows_at(2, 58, "QTY FILES: 1")) << dump();
  EXPECT_TRUE(exists("sets/backup-set-4.arc"));
  EXPECT_FALSE(exists("sets/backup-set-5.arc"));
  quit_with_esc();
}

// report-february.arc in A and report-march.arc in B are each REPORT~1.ARC
// in their folders: February copied into B arrives under its own name, with
// no question, and March stays.
TEST_F(FileOpsE2E, ACopyIntoAFolderWhereItsAliasIsTakenKeepsItsName) {
  write_file("a/report-february.arc", "february\n");
  write_file("b/report-march.arc", "march\n");
  start("a", "");
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF ARCHIVED FILES")) << dump();
  EXPECT_TRUE(shows_at(6, 18, "REPORT~1.ARC"));
  copy_or_move("M-c", " COPY C:\\A\\REPORT~1.ARC TO:", "\\b");
  ASSERT_TRUE(eventually([&] { return slurp(host("b/report-february.arc")) == "february\n"; })) << dump();
  EXPECT_EQ(slurp(host("b/report-march.arc")), "march\n");
  EXPECT_TRUE(screen_lacks("ALREADY EXISTS"));
  quit_with_esc();
}

class TaggedFileOpsE2E : public FileOpsE2E {
 protected:
  void SetUp() override {
    FileOpsE2E::SetUp();
    drive_d_ = make_test_folder("mivo-e2e-ops-d-");
    ASSERT_FALSE(drive_d_.empty());
    std::ofstream(drive_d_ + "/beta.txt") << kStale;
  }
  void TearDown() override {
    FileOpsE2E::TearDown();
    remove_test_folder(drive_d_);
  }
  std::string on_d(const std::string& name) { return slurp(drive_d_ + "/" + name); }
  std::string drive_d_;
};

TEST_F(TaggedFileOpsE2E, TaggedCopyAndMoveToAnotherDrive) {
  start("work", "'*.*'", {"MIVO_DRIVES=C=" + root_ + ";D=" + drive_d_});
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF FILES")) << dump();

  session_->send_keys("t Down t Down t");
  EXPECT_TRUE(tagged_bar_on(8));
  EXPECT_TRUE(tag_indicator_shown());

  // A name in the answer is refused until a key is pressed; the tags stay.
  copy_or_move("M-c", " COPY THE TAGGED FILES TO:", "d:\\x.y");
  ASSERT_TRUE(shows_at(3, 11, " RESPONSE REJECTED!  FILE SPECIFIERS ARE NOT ALLOWED!")) << dump();
  EXPECT_TRUE(shows_at(5, 11, " Acceptable responses are...  d:, \\path, or d:\\path"));
  EXPECT_TRUE(screen_shows(" Press any key to continue "));
  session_->send_keys("Space");
  EXPECT_TRUE(shows_at(5, 17, " ============   ========")) << dump();
  EXPECT_TRUE(tagged_bar_on(8));
  EXPECT_TRUE(tagged_entry_on(6));
  EXPECT_TRUE(tag_indicator_shown());

  // D: holds a BETA.TXT: declined, it stays as it was; the others go over.
  session_->send_keys("M-c");
  ASSERT_TRUE(shows_at(5, 11, " Provide a Drive:\\Path.  ESC Cancels.")) << dump();
  session_->send_text("d:");
  session_->send_keys("Enter");
  ASSERT_TRUE(shows_at(4, 11, " D:\\BETA.TXT ALREADY EXISTS! ")) << dump();
  EXPECT_TRUE(shows_at(5, 11, " Overwrite it? (Y/N) "));
  session_->send_keys("n");
  ASSERT_TRUE(eventually([&] { return on_d("gamma.txt") == kGamma; })) << dump();
  EXPECT_EQ(on_d("alpha.txt"), kAlpha);
  EXPECT_EQ(on_d("beta.txt"), kStale);
  EXPECT_TRUE(exists("work/alpha.txt"));  // a copy keeps its sources
  EXPECT_TRUE(only_bar_on(6)) << dump();
  EXPECT_TRUE(tag_indicator_blank());
  for (int r = 6; r <= 8; ++r) EXPECT_FALSE(light_red(cell(pane(), r, 18))) << r;

  // A tagged move to D: replaces D:\ALPHA.TXT when allowed and takes the
  // sources away.
  session_->send_keys("t Down Down Down t");
  EXPECT_TRUE(tagged_bar_on(9)) << dump();
  copy_or_move("M-m", " MOVE THE TAGGED FILES TO:", "d:");
  ASSERT_TRUE(shows_at(4, 11, " D:\\ALPHA.TXT ALREADY EXISTS! ")) << dump();
  session_->send_keys("y");
  ASSERT_TRUE(shows_at(2, 58, "QTY FILES: 2")) << dump();
  EXPECT_TRUE(shows_at(6, 18, "BETA.TXT"));
  EXPECT_TRUE(shows_at(7, 18, "GAMMA.TXT"));
  EXPECT_TRUE(only_bar_on(6));
  EXPECT_TRUE(tag_indicator_blank());
  EXPECT_FALSE(exists("work/alpha.txt"));
  EXPECT_FALSE(exists("work/readme.doc"));
  EXPECT_EQ(on_d("alpha.txt"), kAlpha);
  EXPECT_EQ(on_d("readme.doc"), kReadme);

  quit_with_esc();
}

}  // namespace
}  // namespace ops_e2e
