#include "listing/select_by_name.h"

#include <cstdio>
#include <cstring>

#include "dos/names.h"
#include "listing/directory_screen.h"
#include "listing/entry_line.h"
#include "listing/selection_bar.h"
#include "screen/direct.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "screen/window.h"

namespace {

constexpr int kPromptAttr = 0x4B;
constexpr int kPromptRow = 3;
constexpr int kFieldCol = 17;
constexpr int kNameMax = 12;
constexpr const char* kPromptBlanks = "                             ";  // 29

// The first entry whose line begins with the typed characters; entry 0
// when nothing is typed; -1 when none does. A line begins with its name in
// a field of 12, so the names are compared without making the lines.
int find_entry(const char* typed, size_t n) {
  if (n > 12) return -1;
  for (int i = 0; i < ListView.count; ++i) {
    if (std::strncmp(entry_record_name(i), typed, n) == 0) return i;
  }
  return -1;
}

void jump_to(TagTable& tags, int i) {
  int top = ListView.top;
  erase_bar(tags);
  if (top <= i && i <= top + kListRows - 1) {
    ListView.selected = i;
    ListView.bar_row = i + kListFirstRow - top;
  } else {
    // Off the page: the found entry comes onto the last row of the new
    // page, or onto its own row of the first page.
    int new_top = i - (kListRows - 1) < 0 ? 0 : i - (kListRows - 1);
    ListView.top = new_top;
    draw_page(tags, new_top, kListFirstRow);
    ListView.selected = i;
    ListView.bar_row = i <= kListRows - 1 ? i + kListFirstRow : kListLastRow;
  }
  draw_bar(tags);
}

}  // namespace

void select_by_name(TagTable& tags) {
  // A 13th character is held only long enough to be refused: every line
  // has a blank after its 12-character name field.
  char typed[kNameMax + 2] = {};
  size_t n = 0;
  wn_putsa(MainWindow, kPromptRow, 0, kPromptBlanks, kPromptAttr);
  wn_putsa(MainWindow, kPromptRow, 0, "Select Filename:", kPromptAttr);
  wn_putsa(MainWindow, kPromptRow, kFieldCol, "            ", kPromptAttr);
  wn_sync(MainWindow, 1);

  for (;;) {
    wn_locate(MainWindow, kPromptRow, kFieldCol + static_cast<int>(n));
    int byte = read_key();
    int scan = byte == 0 ? read_key() : -1;
    byte = dos_upper(byte);

    bool name_char = byte >= 0x21 && byte <= 0x7E;
    if (name_char) {
      typed[n++] = static_cast<char>(byte);
      typed[n] = '\0';
    } else if (byte == 8 || (byte == 0 && scan == kScanLeft)) {
      if (n > 0) typed[--n] = '\0';
    } else if (byte != 0) {
      break;
    } else {
      // Other extended keys leave the typed name as it is.
      continue;
    }

    int found = find_entry(typed, n);
    if (found >= 0) {
      jump_to(tags, found);
      // Padded to the field, so that a character taken back disappears.
      char field[kNameMax + 1];
      std::snprintf(field, sizeof field, "%-12s", typed);
      wn_putsa(MainWindow, kPromptRow, kFieldCol, field, kPromptAttr);
    } else {
      int col = kFieldCol - 1 + static_cast<int>(n);
      wn_putsa(MainWindow, kPromptRow, col, "*", 0x0E);
      beep(kBeepFrequency, kBeepLength);
      wn_putsa(MainWindow, kPromptRow, col, " ", kPromptAttr);
      typed[--n] = '\0';
    }
  }

  wn_sync(MainWindow, 0);
  cursor_off();
  wn_putsa(MainWindow, kPromptRow, 0, kPromptBlanks, 0x0E);
  if (archive_is_active()) {
    wn_putsa(MainWindow, kPromptRow, 9, "Filename     Sq Size   Length      Type       Date      Time", 0x0E);
  } else {
    wn_putsa(MainWindow, kPromptRow, 16, "   Filename       Size       Date      Time", 0x0E);
  }
}
