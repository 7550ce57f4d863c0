// The file-list screen and the painting of one entry, shared by both lists.
#pragma once

#include "state/globals.h"

// Shown on the top rule; stored scrambled.
const char* banner_text();
// Redraws the whole file-list screen; keeps the caller's selection.
void draw_directory_screen(TagTable& tags);
void draw_entry(TagTable& tags);
void draw_bar(TagTable& tags);
void erase_bar(TagTable& tags);
void draw_tag_indicator();
// The key legend of the bottom line (shared with the archive screen).
void draw_key_legend();
