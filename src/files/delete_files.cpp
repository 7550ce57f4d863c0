#include <cstdint>

#include "archiver/archive_ops.h"
#include "dos/fixed_text.h"
#include "dos/pinned.h"
#include "files/file_ops.h"
#include "listing/directory_screen.h"
#include "listing/entry_line.h"
#include "listing/file_table.h"
#include "screen/console.h"
#include "screen/direct.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "screen/window.h"
#include "state/paths.h"

namespace {

constexpr int kQuestionAttr = 0x0C;
constexpr int kYesNoAttr = 0x8E;
constexpr int kProgressAttr = 0x0B;
constexpr int kErrorAttr = 0x4E;
// MainWindow's interior is 78 columns wide.
constexpr int kMainInnerWidth = kScreenCols - 2;

const char kDeleteThisFile[] = "  <-- DELETE THIS FILE? ";
const char kDeleteTagged[] = " ARE YOU SURE YOU WANT TO DELETE THE TAGGED FILES? ";
const char kYesNo[] = " (Y/N) ";

struct DeleteQuestion {
  int row;          // MainWindow row
  int message_col;  // MainWindow column of the message
  int yes_no_col;
  const char* message;
  int screen_row() const { return row + 2; }  // console rows count from 1
};

DeleteQuestion place_question(bool tagged) {
  if (tagged) return {1, 10, 60, kDeleteTagged};
  if (innermost_mode_is(ShellMode::FileList)) return {ListView.bar_row, 31, 54, kDeleteThisFile};
  return {ListView.bar_row, 21, 45, kDeleteThisFile};
}

// True for y or Y; an extended key is read whole and counts as No.
bool ask_delete(const DeleteQuestion& q, bool tagged, TagTable& tags) {
  uint8_t saved_row[kScreenCols * 2];
  console_set_background(0);
  screen_copy_out(1, q.screen_row(), kScreenCols, q.screen_row(), saved_row);
  // Without tags the row is blanked from just left of the message on, so
  // the arrow points at the entry's name.
  console_locate(tagged ? 1 : q.message_col + 1, q.screen_row());
  console_clear_to_eol();
  cursor_off();
  wn_putsa(MainWindow, q.row, q.message_col, q.message, kQuestionAttr);
  wn_putsa(MainWindow, q.row, q.yes_no_col, kYesNo, kYesNoAttr);

  int key = read_key();
  if (key == 0) {
    read_key();
    key = 0;
  }
  screen_copy_in(1, q.screen_row(), kScreenCols, q.screen_row(), saved_row);
  if (!tagged) draw_bar(tags);
  return key == 'y' || key == 'Y';
}

// A message on the question's row in the error style, the row blanked as
// for the question (the whole row with tags) and the text cut at the
// window's border, read for 2.3 seconds.
void show_row_error(int row, int col, bool whole_row, const char* message) {
  FixedText<kMainInnerWidth + 1> shown;
  (void)shown.format("%.*s", kMainInnerWidth - col, message);  // cut to fit
  console_locate(whole_row ? 1 : col + 1, row + 2);
  console_clear_to_eol();
  wn_putsa(MainWindow, row, col, shown.c_str(), kErrorAttr);
  beep(kBeepFrequency, kBeepLength);
  pause_ms(2300);
}

// The listed file itself, as the scan recorded it: a file that is gone, or
// another file under its name, is never deleted in its place. Its alias is
// its own for the run, so the listed name still names it, and no folder is
// read again for it: a batch of thousands of files costs one look at each.
// A file that stays (read-only, a folder that refuses) says so.
void delete_listed_file(int i, int row, int col, bool whole_row) {
  FixedText<kDosPathMax + 32> message;
  const FixedText<13> name = take_entry_name(entry_line(i));
  PathText path;
  (void)join_path(&path, ListDir.c_str(), name.c_str());  // a listed path fits
  const DosPinned pin = file_entry_pin(i);
  if (!dos_pinned_same(pin)) {
    // On the bar's row the name alone fits beside the list.
    (void)message.format("* %s IS GONE OR CHANGED, SKIPPED *", whole_row ? path.c_str() : name.c_str());
    show_row_error(row, col, whole_row, message.c_str());
    return;
  }
  if (whole_row) {
    FixedText<kDosPathMax + 16> progress;
    (void)progress.format("DELETING FILE %s", path.c_str());  // a path always fits
    console_locate(1, 3);
    console_clear_to_eol();
    wn_putsa(MainWindow, 1, 1, progress.c_str(), kProgressAttr);
  }
  if (dos_delete_pinned(pin)) return;
  (void)message.format("* UNABLE TO DELETE %s *", path.c_str());  // a path always fits
  show_row_error(row, col, whole_row, message.c_str());
}

// The view moves back by one entry, as if the entry above had taken the
// deleted one's place.
void step_view_back() {
  if (ListView.selected > 0) --ListView.selected;
  if (ListView.top > 0) {
    --ListView.top;
  } else if (ListView.bar_row > kListFirstRow) {
    --ListView.bar_row;
  }
}

// Each tagged file is the one that was listed, whatever the deletes
// before it did to the aliases of the folder.
void delete_tagged_files(TagTable& tags) {
  for (int i = 0; i < ListView.count; ++i) {
    if (!is_tagged(tags, i)) continue;
    tags.flags[i] = 0;
    delete_listed_file(i, 1, 1, true);
  }
  ShellState.tagged_count = 0;
}

}  // namespace

void delete_files(TagTable& tags) {
  bool tagged = ShellState.tagged_count != 0;
  DeleteQuestion question = place_question(tagged);
  bool yes = ask_delete(question, tagged, tags);
  // A root held as C:\ would give C:\\NAME below.
  if (ListDir.size() < 4) ListDir.cut(2);
  if (!yes) return;

  if (!archive_is_active()) {
    if (!tagged) {
      delete_listed_file(ListView.selected, question.row, question.message_col, false);
      step_view_back();
      scan_directory();
      draw_directory_screen(tags);
      tell_if_list_empty();
    } else {
      delete_tagged_files(tags);
      relist_from_top(tags);
    }
  }
  if (archive_is_active()) delete_members(tags);
}
