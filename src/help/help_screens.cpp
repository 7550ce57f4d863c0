/*
 * Draws one of three full key summaries in a pop-up window and holds it until a key is pressed.
 * Each public function first builds its lines as finished texts, with wording that depends on
 * whether files are tagged, then opens the frame, writes the lines over it and closes. The window
 * handle lives in HelpWindow between opening and closing, so the helpers draw without being passed
 * it, and only one summary can be up at a time.
 */
#include "help/help_screens.h"

#include <cstring>

#include "screen/keyboard.h"
#include "state/globals.h"
#include "state/paths.h"

WindowHandle HelpWindow;

namespace {

// Text-mode attributes, background in the high digit: 0x1E is yellow on blue, 0x0B light cyan on
// black.
constexpr int kShade = 0x18;
constexpr int kBright = 0x1E;
constexpr int kKeyRest = 0x13;
constexpr int kDescription = 0x1B;
constexpr int kBorder = 0x0B;
constexpr int kKeyBlankWidth = 13;

// Positions count from 0 inside the border. The description blank starts at column 16 and must end
// two cells short of the right edge, as 16 + 49 = 65 does in a width of 67.
struct HelpFrame {
  int width;
  int height;
  int column;
  int title_column;
  int first_blank_row;
  int last_blank_row;
  int description_blank;
  int closing_row;
  int closing_column;
};

constexpr HelpFrame kFileListFrame = {67, 17, 5, 18, 2, 14, 49, 16, 16};
constexpr HelpFrame kSourcePickerFrame = {67, 10, 5, 18, 2, 7, 49, 9, 16};
constexpr HelpFrame kArchiveFrame = {74, 20, 2, 21, 2, 17, 56, 19, 20};

// One line of a summary: the key word (first part standing out) and its
// description at its column.
struct HelpLine {
  int row;
  // Must be a single character when rest is not empty, because rest is written one column further
  // on.
  const char* key;
  const char* rest;
  int description_column;
  FixedText<81> description;
};

// A run that does not fit gives an empty text, so nothing is drawn for it.
FixedText<81> repeated(char c, int n) {
  FixedText<81> t;
  if (!t.fill(c, static_cast<size_t>(n))) t.clear();
  return t;
}

// The spaces at both ends join the phrase to its neighbours: " Add", the phrase and "to an
// archive." need none of their own.
const char* selection_phrase() {
  return ShellState.tagged_count == 0 ? " the highlighted file " : " the tagged files ";
}

void open_frame(const HelpFrame& f) {
  // The handle is not checked: when no window can be had, the program ends with status 1 before
  // returning here.
  HelpWindow = open_window(1, f.column, f.width, f.height, 0x01, kBorder);
  wn_color(HelpWindow, kShade, kBorder);
  const FixedText<81> shade = repeated('\xB2', f.width);
  // The shade covers the whole interior, so it has to come before the title and the blanks, which
  // are cut out of it.
  for (int r = 0; r < f.height; ++r) wn_puts(HelpWindow, r, 0, shade.c_str());
  wn_color(HelpWindow, kBright, kBorder);
  wn_puts(HelpWindow, 0, f.title_column, "  MIVO 3.0 VALID COMMAND KEYS  ");
  const FixedText<81> key_blank = repeated(' ', kKeyBlankWidth);
  const FixedText<81> description_blank = repeated(' ', f.description_blank);
  for (int r = f.first_blank_row; r <= f.last_blank_row; ++r) {
    wn_puts(HelpWindow, r, 2, key_blank.c_str());
    wn_puts(HelpWindow, r, 16, description_blank.c_str());
  }
}

// Cells that the text does not reach keep the bright attribute of the blanks.
void write_line(const HelpLine& line) {
  wn_putsa(HelpWindow, line.row, 3, line.key, kBright);
  if (line.rest[0] != '\0') wn_putsa(HelpWindow, line.row, 4, line.rest, kKeyRest);
  wn_putsa(HelpWindow, line.row, line.description_column, line.description.c_str(), kDescription);
}

// Both bytes of an extended key are read, so neither reaches the loop.
void close_on_any_key(const HelpFrame& f) {
  wn_color(HelpWindow, kBright, kBorder);
  wn_puts(HelpWindow, f.closing_row, f.closing_column, "  Press any key to return to MIVO  ");
  if (read_key() == 0) read_key();
  wn_close(HelpWindow);
  // Zero means that no summary is open.
  HelpWindow = 0;
}

HelpLine line(int row, const char* key, const char* rest, int column, const char* a,
              const char* b = "", const char* c = "", const char* d = "", const char* e = "") {
  HelpLine l{row, key, rest, column, {}};
  // Fixed texts, each shown whole by the help screen tests.
  (void)l.description.format("%s%s%s%s%s", a, b, c, d, e);
  return l;
}

}  // namespace

void help_file_list() {
  const char* what = selection_phrase();
  const HelpLine lines[] = {
      line(3, "A", "DD", 16, " Add", what, "to an archive."),
      line(4, "F", "RESHEN", 16, " Use", what, "to Freshen an archive."),
      line(5, "M", "OVE", 16, " Move", what, "into an archive."),
      line(6, "U", "PDATE", 16, " Use", what, "to Update an archive."),
      line(7, "S", "ELECT", 16, " Select a file for processing."),
      line(8, "T", "AG/UNTAG", 16, " Tag files for batch processing. (toggle)"),
      line(9, "N", " (untag)", 16, " Untag all files."),
      line(10, "C", "HANGE DIR", 16, " Change to a new d:\\path\\*.*"),
      line(11, "<cr>", "", 16, " View the contents of the highlighted archive."),
      line(12, "<esc>", "", 16, " EXIT to DOS"),
      line(13, "ALT-C,D,M", "", 16, " Copy, Delete or Move", what),
  };
  open_frame(kFileListFrame);
  for (const HelpLine& l : lines) write_line(l);
  close_on_any_key(kFileListFrame);
}

void help_source_picker() {
  const char* what = selection_phrase();
  const HelpLine lines[] = {
      line(3, "T", "AG/UNTAG", 16, " Tag files for batch processing. (toggle)"),
      line(4, "N", " (untag)", 16, " Untag all files."),
      line(5, "<cr>", "", 17, "Process", what),
      line(6, "<esc>", "", 17, "Cancel"),
  };
  open_frame(kSourcePickerFrame);
  for (const HelpLine& l : lines) write_line(l);
  close_on_any_key(kSourcePickerFrame);
  // The single-line set of start-up, for the windows opened after this.
  wn_boxchars(0xDA, 0xBF, 0xC4, 0xB3, 0xC0, 0xD9);
}

void help_archive() {
  const char* what = selection_phrase();
  // The file name alone, without its path: C:\ARCS\SAMPLE.ARC is shown as SAMPLE.ARC.
  const char* name = path_file_name(SourceSpec.c_str());
  const HelpLine lines[] = {
      line(3, "A", "DD", 17, "Add files to archive", " ", name),
      line(4, "F", "RESHEN", 17, "Freshen archive", " ", name),
      line(5, "M", "OVE", 17, "Move files into archive", " ", name),
      line(6, "U", "PDATE", 17, "Update archive", " ", name),
      line(7, "S", "ELECT", 17, "Select a file for processing"),
      line(8, "D", "ELETE", 17, "Delete", what, "from archive", " ", name),
      line(9, "E", "XTRACT", 17, "Extract all files from archive", " ", name),
      line(10, "X", "-TRACT", 17, "Extract", what, "from archive", " ", name),
      line(11, "P", "RINT", 17, "Print", what),
      line(12, "T", "AG/UNTAG", 17, "Tag files for batch processing. (toggle)"),
      line(13, "N", " (untag)", 17, "Untag all files."),
      line(14, "V", "IEW", 17, "View the contents of", what),
      line(15, "<cr>", "", 17, "View the contents of", what),
      line(16, "<esc>", "", 17, "Cancel"),
  };
  open_frame(kArchiveFrame);
  for (const HelpLine& l : lines) write_line(l);
  close_on_any_key(kArchiveFrame);
}
