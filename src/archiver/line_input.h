// The one-line editor of every prompt and the ruled box around its field.
#pragma once

#include "screen/window.h"

extern char InputLine[81];
// 'y' after Esc, 'n' after Enter; a blank at start.
extern char InputEscaped;

void line_input(WindowHandle w, int max_length, int row, int col);
void draw_input_box(WindowHandle w, int row, int col);
