#include <algorithm>
#include <cstring>

#include "dos/names.h"
#include "screen/line_input.h"
#include "files/file_ops.h"
#include "listing/directory_screen.h"
#include "listing/file_table.h"
#include "screen/direct.h"
#include "screen/sound.h"
#include "screen/window.h"
#include "state/paths.h"

namespace {

constexpr int kTextAttr = 0x0B;
constexpr int kBorderAttr = 0x09;
constexpr int kTitleAttr = 0x4E;
constexpr int kAnswerAttr = 0x0E;
constexpr int kWindowWidth = 47;
constexpr int kAnswerLength = 39;
constexpr size_t kFieldWidth = 40;  // inside the box, after the mark

WindowHandle open_change_window() {
  WindowHandle w = open_window(2, 16, kWindowWidth, 9, kTextAttr, kBorderAttr);
  const char title[] = " CHANGE DRIVE:\\PATH ";
  wn_putsa(w, 0, (kWindowWidth - 20) / 2, title, kTitleAttr);
  wn_putsa(w, 2, 3, "Drive and Path are currently set as shown.", kTextAttr);
  wn_putsa(w, 4, 3, "Enter the new drive and path,", kTextAttr);
  draw_input_box(w, 5, 2);
  wn_color(w, kAnswerAttr, kBorderAttr);
  wn_puts(w, 6, 3, "> ");
  // Cut to the field: a longer text would cross the box and the border,
  // and closing the window would leave it on the list.
  char shown[kFieldWidth + 1];
  size_t n = std::min(SourceSpec.size(), kFieldWidth);
  std::memcpy(shown, SourceSpec.c_str(), n);
  shown[n] = '\0';
  wn_puts(w, 6, 4, shown);
  wn_putsa(w, 8, 3, "or press ESC to cancel", kTextAttr);
  return w;
}

}  // namespace

void change_directory() {
  WindowHandle w = open_change_window();
  const LineInput answer = line_input(w, kAnswerLength, 6, 4);
  wn_close(w);
  if (answer.text[0] == '\0') return;

  PathText path;
  if (!path.assign(answer.text)) {
    beep(kBeepFrequency, kBeepLength);
    return;
  }
  upper_case_dos(&path);
  // The analysis runs before anything is cleared, so an answer whose
  // result does not fit its buffer leaves the list as it was.
  const PathText old_mask = SourceSpec;
  const PathText old_dir = ListDir;
  if (!resolve_source_spec(path.c_str())) {
    beep(kBeepFrequency, kBeepLength);
    return;
  }
  // A typo is a message, and the list, its tags and its bar stay.
  if (!matches_ordinary_file(SourceSpec.c_str())) {
    const PathText typed = SourceSpec;
    SourceSpec = old_mask;
    ListDir = old_dir;
    show_file_error(kNoMatchMessage, typed.c_str(), no_match_reason(typed.c_str()));
    draw_directory_screen(FileTags);
    return;
  }

  screen_clear(DrawAttr);
  clear_tags(FileTags);
  cut_to_drive_if_wild(&ListDir);

  relist_from_top(FileTags);
}
