/*
 * Checks delete_files from the question it draws to the files it leaves, with scripted keys for
 * the user and a real host folder behind drive C:. A typical case writes its files, resets the
 * window and globals, shows a file list or a member list, pushes one answer and calls
 * delete_files. The files come first because showing a list scans the folder, and the answer comes
 * before the call because a wait with no key left throws KeyScriptEnded. Results are read from the
 * screen, from ListView and the tag flags, and from the folder itself or the archiver's command
 * log.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archiver/archiver_test_fixture.h"
#include "dos/find.h"
#include "files/file_ops.h"
#include "files/files_test_support.h"
#include "listing/archive_reader.h"
#include "listing/archive_screen.h"
#include "listing/selection_bar.h"
#include "screen/keyboard.h"
#include "screen/sound.h"

namespace {

const char kDeleteThis[] = "  <-- DELETE THIS FILE? ";
const char kDeleteTagged[] = " ARE YOU SURE YOU WANT TO DELETE THE TAGGED FILES? ";

class DeleteTest : public FilesTest {
 protected:
  // F00.TXT to F24.TXT in C:\WORK.
  void make_files(int n = 25) {
    for (int i = 0; i < n; ++i) write_file(host_c(file_name(i)), "x");
  }
  static std::string file_name(int i) {
    char name[32];
    // The zero-padded number makes name order and numeric order agree, so the tests can treat list
    // entry 3 as F03.TXT.
    std::snprintf(name, sizeof name, "work/f%02d.txt", i);
    return name;
  }
  void show_files(std::initializer_list<int> tagged, int selected, int top) {
    show_list("C:\\WORK", "C:\\WORK\\*.*", tagged, selected, top);
  }

  // An open archive of five members with the bar on the third.
  void show_archive(std::initializer_list<int> tagged) {
    // The file list goes up first and leaves the bar on entry 0, so the two bar_down calls at the
    // end reach the third member. The members are put in the table by hand; no DATA.ARC is written
    // here.
    show_files({}, 0, 0);
    set_modes({ShellMode::FileList, ShellMode::Archive});
    EXPECT_TRUE(SourceSpec.assign("C:\\WORK\\DATA.ARC"));
    ListView.text_col = 7;
    ListView.line_width = kMemberLineWidth;
    // The loop below appends, so the table has to start empty for its size to agree with the count
    // of five.
    MemberTable.clear();
    for (int i = 0; i < 5; ++i) {
      char name[13];
      std::snprintf(name, sizeof name, "M%d.TXT", i);
      MemberTable.push_back(listing_test::listed_member(name, 10, 20, 8, 0x2A21, 0x6000));
    }
    ListView.count = 5;
    draw_archive_screen(MemberTags);
    for (int i : tagged) {
      // Flag and count are raised together, as show_list does for files, so that tagged_count
      // matches the flags that are set.
      MemberTags.flags[i] = 1;
      ++ShellState.tagged_count;
    }
    bar_down(MemberTags);
    bar_down(MemberTags);
  }
};

// No key is pushed, so delete_files stops at its wait by an exception and the question is still on
// the screen to be examined.
TEST_F(DeleteTest, QuestionIsPlacedByListAndTags) {
  struct Case {
    bool archive;
    bool tagged;
    int row;  // MainWindow row
    int message_col;
    int yes_no_col;
    const char* message;
  };
  // Without tags the question sits on the bar's row: 5 + 3 = 8 for file entry 3, and 5 + 2 = 7 for
  // the third member. With tags it is on row 1, wherever the bar is.
  const Case cases[] = {
      {false, false, 8, 31, 54, kDeleteThis},
      {true, false, 7, 21, 45, kDeleteThis},
      {false, true, 1, 10, 60, kDeleteTagged},
      {true, true, 1, 10, 60, kDeleteTagged},
  };
  make_files(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.archive ? "archive" : "files") + (c.tagged ? " tagged" : ""));
    wn_reset();
    reset_globals();
    TagTable* tags = &FileTags;
    if (c.archive) {
      show_archive(c.tagged ? std::initializer_list<int>{1, 3} : std::initializer_list<int>{});
      tags = &MemberTags;
    } else {
      show_files(c.tagged ? std::initializer_list<int>{1, 3} : std::initializer_list<int>{}, 3, 0);
    }
    // Taken before the call, so that the cells left of the question can be shown to be unchanged.
    VideoMemory before = Video;
    int r = c.row + 1;  // screen row
    EXPECT_TRUE(waits_for_key([&] { delete_files(*tags); }));
    // The 24 characters of kDeleteThis fill columns 32 to 55 in the file list, and " (Y/N) "
    // starts at 55. The two share one blank there, so both text checks hold. In the archive the
    // message ends at 45 and the answer field starts at 46.
    EXPECT_EQ(text(r, c.message_col + 1, static_cast<int>(std::strlen(c.message))), c.message);
    EXPECT_EQ(attr(r, c.message_col + 1), 0x0C);
    EXPECT_EQ(text(r, c.yes_no_col + 1, 7), " (Y/N) ");
    EXPECT_EQ(attr(r, c.yes_no_col + 1), 0x8E);
    // Blanked from just left of the message (the whole row with tags) on.
    int cleared_from = c.tagged ? 0 : c.message_col;
    // One blank cell without tags, at message_col itself; with tags the 11 cells from 0 to 10.
    EXPECT_EQ(text(r, cleared_from, c.message_col + 1 - cleared_from), std::string(c.message_col + 1 - cleared_from, ' '));
    EXPECT_EQ(attr(r, cleared_from), 0x07);
    EXPECT_EQ(text(r, c.yes_no_col + 8, kScreenCols - c.yes_no_col - 8), std::string(kScreenCols - c.yes_no_col - 8, ' '));
    // With tags cleared_from is 0 and this loop checks nothing, since the whole row was blanked.
    for (int col = 0; col < cleared_from; ++col) {
      EXPECT_EQ(Video.cells[r][col].ch, before.cells[r][col].ch);
      EXPECT_EQ(Video.cells[r][col].attr, before.cells[r][col].attr);
    }
    EXPECT_EQ(Video.cursor_row, 25);
  }
}

// Runs each answer against both lists, with and without a tag, and expects the screen, the bar,
// the tags and the files to be as before.
TEST_F(DeleteTest, AnyAnswerButYesChangesNothing) {
  // Functions rather than key values, because characters and extended keys are pushed by different
  // calls. The last one makes sure that a scan code is not mistaken for a character.
  const std::vector<std::function<void()>> answers = {
      [] { keyboard_push('N'); },
      [] { keyboard_push(27); },
      [] { keyboard_push_ext(kScanUp); },
      [] { keyboard_push_ext(21); },  // the scan code of the Y key
  };
  make_files(5);
  for (bool archive : {false, true}) {
    for (bool tagged : {false, true}) {
      for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(std::string(archive ? "archive" : "files") + (tagged ? " tagged " : " ") + std::to_string(i));
        wn_reset();
        reset_globals();
        TagTable* tags = &FileTags;
        if (archive) {
          show_archive(tagged ? std::initializer_list<int>{1} : std::initializer_list<int>{});
          tags = &MemberTags;
        } else {
          show_files(tagged ? std::initializer_list<int>{1} : std::initializer_list<int>{}, 2, 0);
        }
        VideoMemory before = Video;
        ListViewFields view = ListView;
        answers[i]();
        delete_files(*tags);
        // The one key must be used up; a key left over would answer the next case's question.
        EXPECT_EQ(keyboard_pending(), 0);
        EXPECT_TRUE(same_screen(before, Video));
        EXPECT_EQ(ListView.selected, view.selected);
        EXPECT_EQ(ListView.bar_row, view.bar_row);
        EXPECT_EQ(ShellState.tagged_count, tagged ? 1 : 0);
        for (int f = 0; f < 5; ++f) EXPECT_TRUE(exists(host_c(file_name(f))));
        EXPECT_EQ(out, "");  // no archiver was run
      }
    }
  }
}

TEST_F(DeleteTest, DeletingTheHighlightedFileMovesTheViewBackByOne) {
  struct Case {
    int selected, top;
    bool read_only;
    int after_selected, after_top, after_bar_row;
  };
  // Every row keeps bar_row = 5 + selected - top. For {10, 3} the bar starts on 5 + 10 - 3 = 12,
  // and after the delete 5 + 9 - 2 is 12 again. For {3, 0} top cannot go below 0, so the bar goes
  // from 8 to 7.
  const Case cases[] = {
      {0, 0, false, 0, 0, 5},     // the first entry: the bar stays on the new first
      {3, 0, false, 2, 0, 7},     // not scrolled: the bar moves up one row
      {10, 3, false, 9, 2, 12},   // scrolled: the list scrolls back, the bar keeps its row
      {5, 1, false, 4, 0, 9},
      {24, 7, false, 23, 6, 22},  // the last entry of a scrolled list
      {3, 0, true, 2, 0, 7},      // a file that cannot go still moves the view
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    // Written anew for each case, which brings back the file that the case before deleted.
    make_files();
    if (c.read_only) make_unwritable(host_c(file_name(c.selected)));
    wn_reset();
    reset_globals();
    show_files({}, c.selected, c.top);
    keys("y");
    delete_files(FileTags);
    // Only the read-only file survives a yes, and the count stays at 25 with it.
    EXPECT_EQ(exists(host_c(file_name(c.selected))), c.read_only);
    EXPECT_EQ(ListView.count, c.read_only ? 25 : 24);
    EXPECT_EQ(ListView.selected, c.after_selected);
    EXPECT_EQ(ListView.top, c.after_top);
    EXPECT_EQ(ListView.bar_row, c.after_bar_row);
    // The page starts at the first visible entry, the bar on the selected one.
    std::string top_line = listing_test::file_table_line(static_cast<size_t>(c.after_top));
    // Seven characters are the length of a name such as F02.TXT, so the comparison covers just the
    // name.
    EXPECT_EQ(text(6, 18, 7), top_line.substr(0, 7));
    std::string bar_line = listing_test::file_table_line(static_cast<size_t>(c.after_selected));
    EXPECT_EQ(text(c.after_bar_row + 1, 18, 7), bar_line.substr(0, 7));
    EXPECT_EQ(attr(c.after_bar_row + 1, 18), 0x4B);
    make_writable(host_c(file_name(c.selected)));
  }
}

TEST_F(DeleteTest, TaggedDeleteInTheRootLeavesNothingTagged) {
  for (const char* n : {"a", "b", "c", "d", "e"}) write_file(host_c(std::string(n) + ".txt"), n);
  show_list("C:\\", "C:\\*.*", {1, 3}, 4);
  keys("Y");
  delete_files(FileTags);
  // The list was opened as "C:\\", but the root is held without its backslash afterwards.
  EXPECT_EQ(ListDir.c_str(), std::string("C:"));
  EXPECT_FALSE(exists(host_c("b.txt")));
  EXPECT_FALSE(exists(host_c("d.txt")));
  EXPECT_TRUE(exists(host_c("a.txt")));
  EXPECT_TRUE(exists(host_c("e.txt")));
  EXPECT_EQ(ListView.count, 3);
  EXPECT_EQ(ShellState.tagged_count, 0);
  // The entries move up when files go, so a flag left set at an old index would tag a different
  // file.
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(FileTags.flags[i], 0);
  // The bar was on entry 4, which no longer exists among the three files left; it returns to the
  // first entry.
  EXPECT_EQ(ListView.selected, 0);
  EXPECT_EQ(ListView.bar_row, 5);
  EXPECT_EQ(ListView.top, 0);
  EXPECT_EQ(text(6, 18, 5), "A.TXT");
  EXPECT_EQ(attr(6, 18), 0x4B);
  EXPECT_EQ(text(1, 77, 3), "   ");
}

// backup-2020.arc to backup-2023.arc are listed as BACKUP~1.ARC to ~4:
// every delete renumbers the aliases of the rest.
class AliasDeleteTest : public DeleteTest {
 protected:
  void make_backups() {
    for (int year = 2020; year <= 2023; ++year)
      write_file(host_c(backup(year)), std::to_string(year), local_time(year, 1, 1, 12, 0, 0));
  }
  static std::string backup(int year) { return "work/backup-" + std::to_string(year) + ".arc"; }
  // Reads the host folder and not the list, so it shows what really went. The iterator gives names
  // in no fixed order, hence the sort.
  std::vector<std::string> left() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(host_c("work"))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// With {0, 1} tagged, deleting backup-2020 turns backup-2021 into ~1 and backup-2022 into ~2. A
// delete that went on by alias would then take backup-2022 for the second tag, and the expected
// names would not match.
TEST_F(AliasDeleteTest, TaggedDeleteTakesExactlyTheTaggedFiles) {
  struct Case {
    std::initializer_list<int> tagged;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {{0, 1}, {"backup-2022.arc", "backup-2023.arc"}},
      {{1, 3}, {"backup-2020.arc", "backup-2022.arc"}},
      {{0, 2, 3}, {"backup-2021.arc"}},
  };
  for (const Case& c : cases) {
    make_backups();
    wn_reset();
    reset_globals();
    show_files(c.tagged, 0, 0);
    // Stops the test when the files are not listed by alias, as the cases would then prove
    // nothing.
    ASSERT_EQ(text(6, 18, 12), "BACKUP~1.ARC");
    keys("Y");
    delete_files(FileTags);
    EXPECT_EQ(left(), c.left);
    EXPECT_EQ(ListView.count, static_cast<int>(c.left.size()));
    // left() returns a finished vector, so removing files inside the loop does not disturb the
    // iteration.
    for (const std::string& name : left()) std::remove(host_c("work/" + name).c_str());
  }
}

// backup-set-1.arc to -5.arc, all of one size and time, are listed as
// BACKUP~1.ARC to ~5; then another program removes backup-set-1.arc, and
// every alias after it names the next file.
TEST_F(AliasDeleteTest, AChangedFolderNeverGivesTheDeleteAnotherFile) {
  // With equal sizes and times, the line for ~3 reads the same whether it stands for backup-set-3
  // or, after the removal, for backup-set-4. Comparing list lines cannot reveal the swap.
  auto make_set = [&] {
    for (int n = 1; n <= 5; ++n)
      write_file(host_c("work/backup-set-" + std::to_string(n) + ".arc"), "same", local_time(2024, 5, 5, 9, 0, 0));
  };
  auto set = [](std::initializer_list<int> ns) {
    std::vector<std::string> names;
    for (int n : ns) names.push_back("backup-set-" + std::to_string(n) + ".arc");
    return names;
  };
  struct Case {
    std::initializer_list<int> tagged;
    int selected;
    std::vector<std::string> left;
    const char* message;  // "" when none
    int row, col;         // screen position of the message
  } cases[] = {
      // The bar on ~3: backup-set-3 goes, not backup-set-4 that has ~3 now.
      {{}, 2, set({2, 4, 5}), "", 0, 0},
      // The bar on ~1, whose file is gone: nothing goes.
      {{}, 0, set({2, 3, 4, 5}), "* BACKUP~1.ARC IS GONE OR CHANGED, SKIPPED *", 6, 32},
      // Tagged: exactly the listed files that are still there.
      {{0, 1, 3}, 0, set({3, 5}), "* C:\\WORK\\BACKUP~1.ARC IS GONE OR CHANGED, SKIPPED *", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    std::filesystem::remove_all(host_c("work"));
    make_set();
    wn_reset();
    reset_globals();
    show_files(c.tagged, c.selected, 0);
    ASSERT_EQ(text(8, 18, 12), "BACKUP~3.ARC");
    // Must come after the list is drawn and before the delete, so that the screen still offers
    // five aliases while the folder holds four files.
    std::remove(host_c("work/backup-set-1.arc").c_str());
    dos_forget_folders();
    int beeps = sound_beep_count();
    keys("Y");
    delete_files(FileTags);
    EXPECT_EQ(left(), c.left);
    EXPECT_EQ(ShellState.tagged_count, 0);
    if (*c.message == '\0') {
      EXPECT_EQ(sound_beep_count(), beeps);
      continue;
    }
    EXPECT_EQ(sound_beep_count(), beeps + 1);
    // The screen is taken as it was at the beep, because delete_files may have drawn over the
    // message by the time it returns.
    const VideoMemory& seen = sound_last_beep_screen();
    EXPECT_EQ(screen_text(seen, c.row, c.col, static_cast<int>(std::strlen(c.message))), c.message);
    EXPECT_EQ(seen.cells[c.row][c.col].attr, 0x4E);
  }
}

// F03 cannot be deleted, either under the bar or as the second of two tagged files. Each case must
// give one beep and one message, on the bar's row (5 + 3 + 1 = 9) or near the top for tags.
TEST_F(DeleteTest, AFileThatIsNotDeletedSaysSo) {
  struct Case {
    std::initializer_list<int> tagged;
    int row;  // screen row
    int col;  // screen column
  };
  const Case cases[] = {{{}, 9, 32}, {{1, 3}, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    make_files(5);
    make_unwritable(host_c(file_name(3)));
    wn_reset();
    reset_globals();
    show_files(c.tagged, 3, 0);
    // Drops the pauses counted so far, so that the 230 checked below belongs to the delete alone.
    forget_pauses();
    int beeps = sound_beep_count();
    keys("y");
    delete_files(FileTags);
    EXPECT_EQ(sound_beep_count(), beeps + 1);
    const VideoMemory& seen = sound_last_beep_screen();
    EXPECT_EQ(screen_text(seen, c.row, c.col, 36), "* UNABLE TO DELETE C:\\WORK\\F03.TXT *");
    EXPECT_EQ(seen.cells[c.row][c.col].attr, 0x4E);
    EXPECT_EQ(paused(), 230);
    EXPECT_TRUE(exists(host_c(file_name(3))));
    // F01 stays when nothing is tagged and goes when it is, though F03 beside it fails.
    EXPECT_EQ(exists(host_c(file_name(1))), c.tagged.size() == 0);
    // The next case writes F03 again and needs it writable.
    make_writable(host_c(file_name(3)));
  }
}

// In the member list a yes hands the members to the archiver; no file of
// the listed folder goes, not even one named like the member.
class DeleteMembersTest : public ArchiverTest {};

TEST_F(DeleteMembersTest, YesInTheMemberListRunsTheArchiverAndDeletesNoFile) {
  struct Case {
    std::vector<int> tagged;
    const char* command;
  };
  const Case cases[] = {
      {{}, "PKARC -D C:\\WORK\\DATA.ARC README.TXT"},
      {{1, 2}, "PKARC -D C:\\WORK\\DATA.ARC A.TXT B.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The log is removed so that commands() returns this case's command and no earlier one.
    std::remove(log_path.c_str());
    write_file(host_c("work/readme.txt"), "a file, not the member");
    write_file(host_c("work/a.txt"), "a");
    write_arc(host_c("work/data.arc"), {"README.TXT", "A.TXT", "B.TXT"});
    reset_globals();
    show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC");
    // With no tags the member under the bar, README.TXT, is the one handed over.
    for (int i : c.tagged) tag(MemberTags, {i});
    keys("Y");
    delete_files(MemberTags);
    // Both tagged members must go in a single command, not one run for each.
    EXPECT_EQ(commands(), std::vector<std::string>{c.command});
    EXPECT_TRUE(exists(host_c("work/readme.txt")));
    EXPECT_TRUE(exists(host_c("work/a.txt")));
    EXPECT_TRUE(exists(host_c("work/data.arc")));
  }
}

}  // namespace
