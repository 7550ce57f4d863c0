// What a terminal smaller than the screen shows instead of it.
#pragma once

#include <string>

struct Renderer;

namespace renderer_detail {

// The notice, in the longest of its forms that fits the terminal: the size
// it needs, the size it has, and the key that ends MIVO.
void write_notice(Renderer* r, std::string* out);

}  // namespace renderer_detail
