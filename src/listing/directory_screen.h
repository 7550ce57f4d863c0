// The file-list screen and the painting of one entry, shared by both lists.
#pragma once

#include <string>

#include "dos/fixed_text.h"
#include "state/globals.h"

// 80 blanks for the bottom line, then cut to the bar's width.
extern FixedText<81> BlankLine;

struct KeyLegendEntry {
  const char* text;
  int column;
  int attr;
};
extern const KeyLegendEntry KeyLegend[8];

// Shown on the top rule; stored scrambled.
const char* banner_text();
// The path as a list header shows it in width columns: whole when it fits,
// else shortened from the left at a backslash, with a blank left before
// what follows, so that the last part (the mask, the archive's name) stays
// whole: C:\...\OLD-BB~1\1989\*.ARC.
std::string header_path(const std::string& path, size_t width);
// Redraws the whole file-list screen; keeps the caller's selection.
void draw_directory_screen(TagTable& tags);
// After a change to the folder: the bar on the first entry, the folder read
// again and the whole screen drawn anew.
void relist_from_top(TagTable& tags);
// Entry index on window row row of the active list, in its normal colour:
// the text only, or (erase_bar_at) with the bar's margins blanked too.
void draw_entry_at(const TagTable& tags, int index, int row);
void erase_bar_at(const TagTable& tags, int index, int row);
// The same for ListView.selected on ListView.bar_row, and the bar there.
void draw_entry(TagTable& tags);
void draw_bar(TagTable& tags);
void erase_bar(TagTable& tags);
void draw_tag_indicator();
// BlankLine at the bar's width: ListView.line_width + 1 blanks.
const char* bar_blanks();
// A message on the list's column-header row in the error style: 0x4E,
// beep, 2.3 seconds to read it. The caller draws the screen again.
void show_list_error(const char* message);
// A message about a file in the same style across the whole row: message
// with one %s for the path (shortened from the left to fit) and, when
// given, the reason in brackets after it.
void show_file_error(const char* message, const char* path, const char* reason);
// An empty file list says that nothing matches its folder and mask, and
// why, on the row of its column headers. Nothing for a list with entries.
void tell_if_list_empty();
// The DOS path that names file list entry i's file now. When the listed
// file is gone or another file has its name, says so with show_list_error
// and gives false: the entry is skipped, never taken for another file.
bool listed_file_now(int i, PathText* path);
// The key legend of the bottom line (shared with the archive screen).
void draw_key_legend();

// Shared by both list screens: BlankLine filled with 80 blanks, MainWindow
// closed and opened anew over the whole screen (the program ends with
// status 1 when it cannot be opened), the rules on the top line and on row
// 2 and the banner over the top rule.
void draw_list_frame(int rule_attr, int banner_attr);
// The page that the selection implies, from entry ListView.selected -
// (ListView.bar_row - 5) on row 5, in the entries' normal colours.
void draw_visible_page(TagTable& tags);
