// The member-list screen.
#pragma once

#include "state/globals.h"

void draw_archive_screen(TagTable& tags);
