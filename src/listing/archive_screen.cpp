/*
 * Paints the member list of an archive over a fresh frame and moves its bar. draw_archive_screen
 * reads ListView.count, ListView.line_width and ArchiveSummary, which must be filled before, and
 * resets the selection to the first member. show_member then changes that same ListView state and
 * repaints what the move affects.
 */
#include "listing/archive_screen.h"

#include <cstdio>

#include "listing/archive_reader.h"
#include "listing/directory_screen.h"
#include "screen/window.h"

void draw_archive_screen(TagTable& tags) {
  draw_list_frame(0x04, 0x47);

  wn_color(MainWindow, 0x07, 0x00);
  wn_puts(MainWindow, 0, 0, "ARCHIVE:");
  wn_puts(MainWindow, 0, 57, "QTY FILES:");
  wn_puts(MainWindow, 1, 0, "TOTAL BYTES: Archived-         Unarchived-");
  wn_puts(MainWindow, 1, 52, " LATEST UPDATE:");

  wn_color(MainWindow, 0x0E, 0x00);
  // The path starts at column 9 and the next label at 57, so it gets 48 columns.
  wn_puts(MainWindow, 0, 9, header_path(SourceSpec.c_str(), 57 - 9).c_str());
  char count[8];
  std::snprintf(count, sizeof count, "%-3d", ListView.count);
  wn_puts(MainWindow, 0, 68, count);
  wn_puts(MainWindow, 1, 22, ArchiveSummary.packed_total.c_str());
  wn_puts(MainWindow, 1, 42, ArchiveSummary.unpacked_total.c_str());
  wn_puts(MainWindow, 1, 68, ArchiveSummary.archive_date.c_str());

  draw_key_legend();
  // An archive that is not whole says so where the legend was, until the
  // screen is drawn again; a whole one shows the legend.
  if (!ArchiveSummary.warning.empty()) {
    wn_color(MainWindow, 0x4E, 0x00);
    wn_puts(MainWindow, 23, -1, BlankLine.c_str());
    wn_puts(MainWindow, 23, (80 - static_cast<int>(ArchiveSummary.warning.size())) / 2 - 1,
            ArchiveSummary.warning.c_str());
  }

  wn_color(MainWindow, 0x0E, 0x00);
  wn_puts(MainWindow, 3, 9, "Filename     Sq Size   Length      Type       Date      Time");
  wn_puts(MainWindow, 4, 7, "============   =======   =======   ========   =========   =====");

  // Only after the legend, which needs 80 blanks; a line width of 64 leaves 65.
  BlankLine.cut(static_cast<size_t>(ListView.line_width) + 1);

  wn_color(MainWindow, 0x03, 0x00);
  ListView.selected = 0;
  ListView.bar_row = kListFirstRow;
  ListView.top = 0;
  draw_visible_page(tags);
  draw_bar(tags);
}

void show_member(TagTable& tags, int32_t index) {
  if (index >= ListView.count) index = ListView.count - 1;
  if (index <= 0) return;
  // Must come before the assignments below, because it reads the old selection and row.
  erase_bar(tags);
  // With 18 rows, member 30 gives top 13 and bar row 22.
  int32_t top = index < kListRows ? 0 : index - kListRows + 1;
  ListView.selected = index;
  ListView.top = top;
  ListView.bar_row = kListFirstRow + (index - top);
  if (top != 0) draw_visible_page(tags);
  draw_bar(tags);
}
