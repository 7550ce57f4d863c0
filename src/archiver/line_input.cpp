/*
 * Edits one line of text in a window, key by key, into the shared InputLine buffer, and draws the
 * box around such a field. The text ends with Enter or Esc, and InputEscaped says which. Both
 * results are globals, so a caller must read them before the next prompt.
 */
#include "archiver/line_input.h"

#include <cstring>

#include "dos/dos.h"
#include "screen/keyboard.h"

char InputLine[81];
char InputEscaped = ' ';

namespace {


void show_field(WindowHandle w, int row, int col, int length) {
  wn_puts(w, row, col, InputLine);
  wn_locate(w, row, col + length);
}

}  // namespace

void line_input(WindowHandle w, int max_length, int row, int col) {
  if (max_length < 0) max_length = 0;
  if (max_length > 80) max_length = 80;
  // Padding the field with blanks lets a redraw paint its full width: with max_length 5 and AB
  // typed, AB and three blanks go out and cover older text.
  std::memset(InputLine, ' ', static_cast<size_t>(max_length));
  InputLine[max_length] = '\0';

  wn_sync(w, 1);
  wn_locate(w, row, col);

  int length = 0;
  bool first_key = true;
  for (;;) {
    int code = read_key();
    // A zero code announces an extended key, whose scan code is the next read.
    int scan = code == 0 ? read_key() : 0;
    // The first key, whatever it is, wipes a default the caller showed.
    if (first_key) {
      show_field(w, row, col, length);
      first_key = false;
    }
    code = dos_upper(code);

    if ((code == 0 && scan == kScanLeft) || code == kKeyBackspace) {
      if (length > 0) {
        --length;
        InputLine[length] = ' ';
        show_field(w, row, col, length);
      }
    } else if (code == 0) {
      if (scan == kScanRight && length < max_length) {
        InputLine[length] = ' ';
        ++length;
        show_field(w, row, col, length);
      }
    } else if (code == kKeyEnter) {
      InputEscaped = 'n';
      // The padding is cut here, but blanks typed or added with Right stay.
      InputLine[length] = '\0';
      break;
    } else if (code == kKeyEsc) {
      InputEscaped = 'y';
      InputLine[0] = '\0';
      break;
    } else if (length < max_length) {
      InputLine[length] = static_cast<char>(code);
      ++length;
      show_field(w, row, col, length);
    }
  }
  wn_sync(w, 0);
}

void draw_input_box(WindowHandle w, int row, int col) {
  // One corner, 41 cells, one corner and the terminator make 44.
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
  wn_puts(w, row + 1, col + 1, "> ");
}
