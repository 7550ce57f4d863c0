// The changed stretches of the screen's rows, and the order and way they are
// written in: cells, runs by REP, the erase of a row's tail, and the
// bottom-right cell of a terminal that scrolls there.
#pragma once

#include <string>

#include "screen/video.h"

struct Renderer;

namespace renderer_detail {

// Appends what brings the cells of v, which holds looks (not the cells
// themselves), to the terminal.
void write_row_pieces(Renderer* r, const VideoMemory& v, std::string* out);

}  // namespace renderer_detail
