/*
 * Draws the file-list screen and supplies the painting that the member list shares with it: frame,
 * legend, entries, bar and messages. A screen starts with draw_list_frame, which replaces
 * MainWindow, then writes its header, sets the column and width of its lines in ListView, and ends
 * with draw_visible_page and draw_bar. Those take the position from ListView and the colours from
 * the tag table passed in. BlankLine is shared too and changes its length between 80 and the bar's
 * width, so users restore the length they need.
 */
#include "listing/directory_screen.h"

#include <cstdio>
#include <cstring>

#include "listing/entry_line.h"
#include "listing/file_table.h"
#include "dos/scrambled_text.h"
#include "screen/sound.h"
#include "screen/window.h"

FixedText<81> BlankLine;

// The colour also chooses the pass in which draw_key_legend writes an entry, so one with a colour
// other than 0x1E or 0x17 would not appear.
const KeyLegendEntry KeyLegend[8] = {
    {"\x18\x19--", 0, 0x1E},      {"PgUp, PgDn--", 15, 0x1E},
    {"Home, End--", 35, 0x1E},    {"ESC--", 67, 0x1E},
    {"Tab up/dn,", 4, 0x17},      {"Scroll,", 27, 0x17},
    {"Top, Bottom of list,", 46, 0x17}, {"Cancel", 72, 0x17},
};

namespace {

// The two bytes before the shown part start its line when the whole text
// is printed.
constexpr auto kBanner = scramble(
    "\r\n  MIVO 3.0  -  a keyboard shell for ARC archives \r\n"
    "Browse, tag, add and extract at a keystroke.\r\n");
static_assert(kBanner.length() <= 104);
constexpr size_t kBannerShownOffset = 2;
// The first line from its two leading blanks to the blank after "archives", without the line end.
constexpr size_t kBannerShownLength = 49;

constexpr int kTagged = 0x0C;
constexpr int kUntagged = 0x03;
constexpr int kBarTagged = 0x1C;
constexpr int kBarUntagged = 0x4B;

bool entry_valid(int i) { return i >= 0 && i < ListView.count; }

// The range is tested first, so the tag table is not asked about an index outside the list.
bool entry_tagged(const TagTable& tags, int i) { return entry_valid(i) && is_tagged(tags, i); }

void fill_blank_line(size_t width) {
  if (!BlankLine.fill(' ', width)) BlankLine.clear();
}

}  // namespace

// Refilled when the screen of the other list cut BlankLine to its width.
const char* bar_blanks() {
  // One more than the line width: 45 blanks for the file list's 44. The bar begins one column left
  // of the text, so this covers a margin on either side.
  size_t width = static_cast<size_t>(ListView.line_width) + 1;
  if (width > 80) width = 80;
  if (BlankLine.size() != width) fill_blank_line(width);
  return BlankLine.c_str();
}

const char* banner_text() {
  // Each call writes the same static buffer again, so the pointer outlives the call but is shared
  // by its callers.
  static char plain[kBanner.length() + 1];
  kBanner.unscramble(plain);
  return plain;
}

void draw_entry_at(const TagTable& tags, int index, int row) {
  if (!entry_valid(index)) return;
  wn_putsa(MainWindow, row, ListView.text_col, entry_line(index), entry_tagged(tags, index) ? kTagged : kUntagged);
}

void erase_bar_at(const TagTable& tags, int index, int row) {
  if (!entry_valid(index)) return;
  // Blanks first, from one column left of the text, then the entry over them; the other order
  // would wipe the entry.
  wn_putsa(MainWindow, row, ListView.text_col - 1, bar_blanks(), entry_tagged(tags, index) ? kTagged : kUntagged);
  draw_entry_at(tags, index, row);
}

void draw_entry(TagTable& tags) { draw_entry_at(tags, ListView.selected, ListView.bar_row); }

void draw_bar(TagTable& tags) {
  int i = ListView.selected;
  if (!entry_valid(i)) return;
  int attr = entry_tagged(tags, i) ? kBarTagged : kBarUntagged;
  wn_putsa(MainWindow, ListView.bar_row, ListView.text_col - 1, bar_blanks(), attr);
  wn_putsa(MainWindow, ListView.bar_row, ListView.text_col, entry_line(i), attr);
}

void erase_bar(TagTable& tags) { erase_bar_at(tags, ListView.selected, ListView.bar_row); }

void draw_tag_indicator() {
  if (ShellState.tagged_count != 0) {
    wn_putsa(MainWindow, 0, 76, " T ", 0x1C);
  } else {
    // Written even when nothing is tagged, to remove a mark left from before.
    wn_putsa(MainWindow, 0, 76, "   ", 0x0C);
  }
}

void show_list_error(const char* message) {
  wn_putsa(MainWindow, 3, 0, bar_blanks(), 0x4E);
  wn_putsa(MainWindow, 3, 1, message, 0x4E);
  beep(kBeepFrequency, kBeepLength);
  pause_ms(2300);
}

void show_file_error(const char* message, const char* path, const char* reason) {
  // The whole row is the message's: the path is shortened from the left
  // until the message and the reason fit it.
  constexpr size_t kRow = 77;
  std::string text;
  // The first round tries the path whole, and each later one gives it a column less. The test at
  // the end stops at width 8 at the latest, so the width cannot run below zero, even for an empty
  // path.
  for (size_t width = std::strlen(path); ; --width) {
    FixedText<240> line;
    std::string shown = header_path(path, width);
    if (!line.format(message, shown.c_str())) line.clear();
    text = line.c_str();
    if (reason != nullptr && *reason != '\0') text += std::string(" (") + reason + ")";
    if (text.size() <= kRow || width <= 8) break;
  }
  // Reached with a text still too long when the message and reason leave the path too little room;
  // the end is cut off.
  if (text.size() > kRow) text.resize(kRow);
  // Its own 78 blanks, because BlankLine may be cut to the narrower bar at this point.
  FixedText<81> blanks;
  (void)blanks.fill(' ', kRow + 1);
  wn_putsa(MainWindow, 3, 0, blanks.c_str(), 0x4E);
  wn_putsa(MainWindow, 3, 1, text.c_str(), 0x4E);
  beep(kBeepFrequency, kBeepLength);
  pause_ms(2300);
}

bool listed_file_now(int i, PathText* path) {
  if (file_entry_now(i, path)) return true;
  FixedText<48> message;
  (void)message.format("* %s IS GONE OR CHANGED, SKIPPED *", file_entry(i).name);  // a DOS name fits
  show_list_error(message.c_str());
  return false;
}

void draw_key_legend() {
  // The list screens cut BlankLine after the legend, so a later call may find it too short.
  if (BlankLine.size() != 80) fill_blank_line(80);
  wn_color(MainWindow, 0x1E, 0x00);
  wn_puts(MainWindow, 23, -1, BlankLine.c_str());
  for (const KeyLegendEntry& k : KeyLegend) {
    if (k.attr == 0x1E) wn_puts(MainWindow, 23, k.column, k.text);
  }
  wn_color(MainWindow, 0x17, 0x00);
  for (const KeyLegendEntry& k : KeyLegend) {
    if (k.attr == 0x17) wn_puts(MainWindow, 23, k.column, k.text);
  }
}

void draw_list_frame(int rule_attr, int banner_attr) {
  fill_blank_line(80);
  char rule[81];
  std::memset(rule, 0xC4, 80);
  rule[80] = '\0';
  char banner[kBannerShownLength + 1];
  std::memcpy(banner, banner_text() + kBannerShownOffset, kBannerShownLength);
  banner[kBannerShownLength] = '\0';

  // The old window is closed before its handle is overwritten; 0 means that none is open yet.
  if (MainWindow != 0) wn_close(MainWindow);
  // The inside is 78 by 23 and the border adds a cell on each side, which fills 80 by 25. Row or
  // column -1 is therefore the border itself, where the top rule goes.
  MainWindow = open_window(0, 0, 78, 23, 0x03, 0x00);

  wn_color(MainWindow, rule_attr, 0x00);
  wn_puts(MainWindow, -1, -1, rule);
  wn_puts(MainWindow, 2, -1, rule);
  // 49 characters centred on 80 start at screen column 15, which is window column 14.
  wn_putsa(MainWindow, -1, 14, banner, banner_attr);
}

void draw_visible_page(TagTable& tags) {
  // With entry 20 selected on row 10, row 5 gets entry 15. Rows below the last entry are left as
  // they are.
  int index = ListView.selected - (ListView.bar_row - kListFirstRow);
  for (int row = kListFirstRow; index < ListView.count && row <= kListLastRow; ++index, ++row)
    draw_entry_at(tags, index, row);
}

std::string header_path(const std::string& path, size_t width) {
  if (path.size() <= width) return path;
  // One column is kept free before whatever follows the path.
  const size_t room = width > 0 ? width - 1 : 0;
  size_t root = path.find('\\');
  std::string head = root == std::string::npos ? "" : path.substr(0, root + 1);
  head += "...";
  // The most trailing parts that fit after the head.
  size_t cut = std::string::npos;
  // Goes from the last backslash to the left and keeps the leftmost cut that fits. For
  // C:\HOME\SOMEUSER\DOWNLO~1\OLD-BB~1\1989\*.ARC in 42 columns, room is 41: the cut before
  // DOWNLO~1 gives 6 + 29 = 35, the one before SOMEUSER 6 + 38 = 44, so the first is used. The
  // root's own backslash is no cut, as it is already in the head.
  for (size_t at = path.rfind('\\'); at != std::string::npos && at > root; at = path.rfind('\\', at - 1)) {
    if (head.size() + path.size() - at > room) break;
    cut = at;
  }
  if (cut != std::string::npos) return head + path.substr(cut);
  // Not even the last part fits: its end, as much as there is room for.
  return path.substr(path.size() - room);
}

void draw_directory_screen(TagTable& tags) {
  draw_list_frame(0x01, 0x17);

  wn_color(MainWindow, 0x07, 0x00);
  wn_puts(MainWindow, 1, 0, "Current Drive:");
  wn_puts(MainWindow, 1, 57, "QTY FILES:");

  draw_key_legend();

  wn_color(MainWindow, 0x0B, 0x00);
  if (SourceSpec.ends_with(".ARC")) {
    wn_puts(MainWindow, 0, 25, "DIRECTORY OF ARCHIVED FILES");
  } else {
    wn_puts(MainWindow, 0, 29, "DIRECTORY OF FILES");
  }
  // From column 15 to the label at 57 there are 42 columns.
  wn_puts(MainWindow, 1, 15, header_path(SourceSpec.c_str(), 57 - 15).c_str());
  char count[8];
  std::snprintf(count, sizeof count, "%-3d", ListView.count);
  wn_puts(MainWindow, 1, 68, count);
  wn_puts(MainWindow, 3, 16, "   Filename       Size       Date      Time");
  wn_puts(MainWindow, 4, 16, " ============   ========   =========   =====");

  draw_tag_indicator();

  wn_color(MainWindow, 0x03, 0x00);
  // Needed before the page and the bar are drawn, which read both values.
  ListView.line_width = kFileLineWidth;
  ListView.text_col = 17;
  // After the legend, which used the full 80 blanks.
  BlankLine.cut(static_cast<size_t>(ListView.line_width) + 1);

  draw_visible_page(tags);
  draw_bar(tags);
}

void relist_from_top(TagTable& tags) {
  // Reset before drawing, because draw_directory_screen keeps whatever selection it finds.
  ListView.selected = 0;
  ListView.bar_row = kListFirstRow;
  ListView.top = 0;
  scan_directory();
  draw_directory_screen(tags);
  tell_if_list_empty();
}

void tell_if_list_empty() {
  if (ListView.count != 0) return;
  // The message stays where the column headers were: there is nothing to
  // head, and before the first key it is how the user learns why.
  show_file_error(kNoMatchMessage, SourceSpec.c_str(), no_match_reason(SourceSpec.c_str()));
}
