// The terminal's attributes: what a DOS attribute byte becomes there, and the
// sequences that change from one pen to another.
#pragma once

#include <cstdint>
#include <string>

#include "screen/term_caps.h"

// The terminal's attribute state, as SGR parameters.
struct TermPen {
  int fg = -1;  // ANSI colour, -1 the default
  int bg = -1;
  bool bold = false, blink = false, rev = false, ul = false;
  bool operator==(const TermPen&) const = default;
};

struct Renderer;

namespace renderer_detail {

// The pen that shows a DOS attribute on the terminal.
TermPen pen_of(uint8_t attr, const TermCaps& caps);
// Appends what turns the terminal's pen into want.
void write_pen(Renderer* r, const TermPen& want, std::string* out);

}  // namespace renderer_detail
