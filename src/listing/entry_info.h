// Alt-I: what the highlighted entry really is, which the 8.3 list cannot
// show: a file's host path and details, a member's stored header.
#pragma once

#include <string>
#include <vector>

// The lines of the window for the highlighted entry of the active list,
// each already in code page 437 for the screen; empty when there is no
// entry (or its file is gone).
std::vector<std::string> entry_info_lines();
// Opens the window over the list and waits for Esc, then closes it.
void show_entry_info();
