// The shortest sequence that moves the terminal's cursor, from where it is
// known to be, with the moves the terminal has.
#pragma once

#include <cstddef>
#include <string>

#include "screen/term_caps.h"

struct Renderer;

namespace renderer_detail {

// A cost that no sequence reaches: a move that cannot be made.
constexpr size_t kNever = 1 << 20;

std::string repeat(const std::string& s, int n);
// Along the row, from a known column; kNever long when the terminal cannot.
std::string horizontal(const TermCaps& caps, int from, int to);
// To the cell from where the cursor is, or by cup when that is not known.
std::string move_seq(const Renderer& r, int row, int col);
void move_to(Renderer* r, int row, int col, std::string* out);

}  // namespace renderer_detail
