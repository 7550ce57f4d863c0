// The one-line editor of every prompt and the ruled box around its field.
#pragma once

#include "screen/window.h"

// An answer typed at a prompt, upper-cased, and how the entry ended.
struct LineInput {
  char text[81];  // empty after Esc
  bool escaped;   // ended with Esc, not Enter
};

// Edits at most max_length (up to 80) characters in the window's field at
// row and col, at the end of the text only, until Enter or Esc. What the
// caller showed in the field stays until the first key.
LineInput line_input(WindowHandle w, int max_length, int row, int col);
void draw_input_box(WindowHandle w, int row, int col);
