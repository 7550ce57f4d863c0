/*
 * Reads one line of text into a field of a window, key by key, and draws the box such a field can
 * sit in. line_input keeps the text padded with blanks, so each redraw by show_field also wipes
 * what was deleted, and it cuts the padding off only at Enter.
 */
#include "screen/line_input.h"

#include <cstring>

#include "dos/names.h"
#include "screen/keyboard.h"

namespace {


void show_field(WindowHandle w, int row, int col, const char* field, int length) {
  wn_puts(w, row, col, field);
  wn_locate(w, row, col + length);
}

}  // namespace

LineInput line_input(WindowHandle w, int max_length, int row, int col) {
  // A negative length would become a huge size in the memset below.
  if (max_length < 0) max_length = 0;
  if (max_length > 80) max_length = 80;
  // While the entry goes on, the text is followed by blanks to the field's end.
  LineInput input{};
  char* line = input.text;
  std::memset(line, ' ', static_cast<size_t>(max_length));
  line[max_length] = '\0';

  wn_sync(w, 1);
  wn_locate(w, row, col);

  int length = 0;
  bool first_key = true;
  for (;;) {
    int code = read_key();
    // Both bytes must be taken together, or the 75 of the Left key would be typed as 'K'.
    int scan = code == 0 ? read_key() : 0;
    // The first key, whatever it is, wipes a default the caller showed.
    if (first_key) {
      show_field(w, row, col, line, length);
      first_key = false;
    }
    code = dos_upper(code);

    if ((code == 0 && scan == kScanLeft) || code == kKeyBackspace) {
      if (length > 0) {
        --length;
        line[length] = ' ';
        show_field(w, row, col, line, length);
      }
    } else if (code == 0) {
      // Right types a blank, as there is no text to the right of the cursor.
      if (scan == kScanRight && length < max_length) {
        line[length] = ' ';
        ++length;
        show_field(w, row, col, line, length);
      }
    } else if (code == kKeyEnter) {
      // In a field of 8, "AB" comes back as "AB", without the 6 blanks.
      line[length] = '\0';
      break;
    } else if (code == kKeyEsc) {
      input.escaped = true;
      line[0] = '\0';
      // Both ways out only break, so the closing wn_sync is always reached.
      break;
    } else if (length < max_length) {
      line[length] = static_cast<char>(code);
      ++length;
      show_field(w, row, col, line, length);
    }
  }
  wn_sync(w, 0);
  return input;
}

void draw_input_box(WindowHandle w, int row, int col) {
  // 43 columns and the ending zero: a border at 0 and 42, and 41 cells between them.
  char top[44], middle[44], bottom[44];
  top[0] = static_cast<char>(218);
  middle[0] = static_cast<char>(179);
  bottom[0] = static_cast<char>(192);
  std::memset(top + 1, 196, 41);
  std::memset(middle + 1, ' ', 41);
  std::memset(bottom + 1, 196, 41);
  top[42] = static_cast<char>(191);
  middle[42] = static_cast<char>(179);
  bottom[42] = static_cast<char>(217);
  top[43] = middle[43] = bottom[43] = '\0';

  wn_color(w, 4, 0);
  wn_puts(w, row, col, top);
  wn_puts(w, row + 1, col, middle);
  wn_puts(w, row + 2, col, bottom);
  wn_color(w, 14, 0);
  // The prompt fills the first two inner cells, so 39 remain for text, from col + 3.
  wn_puts(w, row + 1, col + 1, "> ");
}
