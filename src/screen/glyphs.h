// A cell on the terminal: its look, and the bytes that show its code page
// 437 glyph in UTF-8, in the line-drawing set, or as an ASCII look-alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "screen/term_caps.h"
#include "screen/video.h"

struct Renderer;

namespace renderer_detail {

// What a cell looks like: a glyph in its own background colour, and a
// blank's foreground, cannot be seen, so cells that differ only there are
// the same on the terminal.
Cell look(Cell cell);
bool same(Cell a, Cell b);
// The glyph's bytes, with the switch into or out of the line-drawing set.
void append_glyph(Renderer* r, uint8_t ch, std::string* out);
// The printable ASCII character that shows the glyph, or 0.
char ascii_of(const TermCaps& caps, uint8_t ch);
bool ascii_glyph(const TermCaps& caps, uint8_t ch);
// The bytes of the glyph itself, without a switch of set.
size_t glyph_bytes(const TermCaps& caps, uint8_t ch);

}  // namespace renderer_detail
