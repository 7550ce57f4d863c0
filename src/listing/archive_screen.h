// The member-list screen.
#pragma once

#include "state/globals.h"

void draw_archive_screen(TagTable& tags);
// The bar moved to member index (clamped to the list), on the page that
// shows it: from the first page while it is there, else with the member as
// low as a full page allows.
void show_member(TagTable& tags, int32_t index);
