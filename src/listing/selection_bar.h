// The highlight bar, scrolling and tags of the active list.
#pragma once

#include "state/globals.h"

void bar_up(TagTable& tags);
void bar_down(TagTable& tags);
void scroll_forward(TagTable& tags);
void scroll_back(TagTable& tags);
void go_top(TagTable& tags);
void go_bottom(TagTable& tags);
// Entries from first on window row row downward, until the entries or the
// list rows end; the selection stays where it is.
void draw_page(TagTable& tags, int first, int row);
void toggle_tag(TagTable& tags);
void untag_all(TagTable& tags);
