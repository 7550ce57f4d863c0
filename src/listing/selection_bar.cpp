/*
 * Moves the selection bar through the list, scrolls or redraws the page under it, and changes
 * tags. The functions share ListView and keep selected equal to top + bar_row - kListFirstRow, so
 * a change to one of the three needs a matching change to another. A move takes the bar off while
 * ListView still describes its old place, then updates ListView and draws the bar again.
 */
#include "listing/selection_bar.h"

#include "listing/directory_screen.h"
#include "screen/direct.h"
#include "screen/window.h"

namespace {

int normal_colour(const TagTable& tags, int i) {
  return is_tagged(tags, i) ? 0x0C : 0x03;
}

// The list rectangle in screen coordinates: the bar's left margin and the
// text of window rows 5 to 22.
void scroll_list(bool up) {
  int top = kListFirstRow + 1;
  int bottom = kListLastRow + 1;
  int left = ListView.text_col;
  // With text_col 7 and line_width 64 this is screen column 70. The bar's right margin, column 71,
  // does not scroll, so the bar must be erased beforehand.
  int right = ListView.text_col + ListView.line_width - 1;
  if (up) {
    scroll_rows_up(1, top, left, bottom, right, 0x00);
  } else {
    scroll_rows_down(1, top, left, bottom, right, 0x00);
  }
}

void set_view(int selected, int bar_row, int top) {
  ListView.selected = selected;
  ListView.bar_row = bar_row;
  ListView.top = top;
}

}  // namespace

void bar_up(TagTable& tags) {
  erase_bar(tags);
  --ListView.bar_row;
  if (ListView.bar_row < kListFirstRow) {
    ListView.bar_row = kListFirstRow;
    if (ListView.top == 0) {
      draw_bar(tags);
    } else {
      // The bar stays on the first row while scroll_back lowers top and selected together.
      scroll_back(tags);
    }
  } else {
    --ListView.selected;
    draw_bar(tags);
  }
}

void bar_down(TagTable& tags) {
  erase_bar(tags);
  ++ListView.bar_row;
  if (ListView.bar_row > kListLastRow) {
    ListView.bar_row = kListLastRow;
    if (ListView.count > kListRows && ListView.top < ListView.count - kListRows) {
      scroll_forward(tags);
    } else {
      draw_bar(tags);
    }
  } else if (ListView.bar_row > ListView.count + 4) {
    // Past the last entry of a short list: wrap to the first.
    ListView.bar_row = kListFirstRow;
    ListView.selected = 0;
    draw_bar(tags);
  } else {
    ++ListView.selected;
    draw_bar(tags);
  }
}

void scroll_forward(TagTable& tags) {
  if (ListView.top >= ListView.count - kListRows) return;
  erase_bar(tags);
  scroll_list(true);
  ++ListView.top;
  // Fills the row that the scroll uncovered, using the new top.
  erase_bar_at(tags, ListView.top + kListRows - 1, kListLastRow);
  ++ListView.selected;
  draw_bar(tags);
}

void scroll_back(TagTable& tags) {
  if (ListView.top <= 0) return;
  erase_bar(tags);
  scroll_list(false);
  --ListView.top;
  erase_bar_at(tags, ListView.top, kListFirstRow);
  --ListView.selected;
  draw_bar(tags);
}

void go_top(TagTable& tags) {
  wn_color(MainWindow, 0x03, 0x00);
  // The margins are wiped while bar_row still names the old row.
  wn_puts(MainWindow, ListView.bar_row, ListView.text_col - 1, " ");
  wn_puts(MainWindow, ListView.bar_row, ListView.text_col + ListView.line_width - 1, " ");
  set_view(0, kListFirstRow, 0);
  draw_page(tags, 0, kListFirstRow);
  draw_bar(tags);
}

void go_bottom(TagTable& tags) {
  if (ListView.count <= kListRows || ListView.top >= ListView.count - kListRows) return;
  wn_color(MainWindow, 0x03, 0x00);
  wn_puts(MainWindow, ListView.bar_row, ListView.text_col - 1, bar_blanks());
  // With 40 entries the last page starts at 22, and entry 39 lands on row 22.
  int last_top = ListView.count - kListRows;
  draw_page(tags, last_top, kListFirstRow);
  set_view(ListView.count - 1, kListLastRow, last_top);
  draw_bar(tags);
}

// Stops at the end of the list or page; rows below the last entry are not cleared.
void draw_page(TagTable& tags, int first, int row) {
  for (int index = first; index < ListView.count && row <= kListLastRow; ++index, ++row) {
    wn_color(MainWindow, normal_colour(tags, index), 0x00);
    draw_entry_at(tags, index, row);
  }
}

void toggle_tag(TagTable& tags) {
  int i = ListView.selected;
  if (i < 0 || i >= ListView.count) return;
  if (!is_tagged(tags, i)) {
    tags.flags[i] = 1;
    ++ShellState.tagged_count;
  } else {
    tags.flags[i] = 0;
    --ShellState.tagged_count;
  }
  draw_bar(tags);
  draw_tag_indicator();
}

void untag_all(TagTable& tags) {
  int selected = ListView.selected;
  int top = ListView.top;
  int bar_row = ListView.bar_row;
  // The copy still tells which rows were tagged once the flags are cleared, so only those are
  // redrawn.
  const TagTable before = tags;
  tags.flags.clear();
  // Only the rows of the page show their tags.
  for (int i = top; i < ListView.count && i <= top + kListRows - 1; ++i) {
    if (is_tagged(before, i)) erase_bar_at(tags, i, i + kListFirstRow - top);
  }
  set_view(selected, bar_row, top);
  draw_bar(tags);
  ShellState.tagged_count = 0;
  wn_putsa(MainWindow, 0, 76, "   ", 0x0C);
}
