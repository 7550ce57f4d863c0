// S: moves the bar to the first entry that begins with the typed name.
#pragma once

#include "state/globals.h"

void select_by_name(TagTable& tags);
