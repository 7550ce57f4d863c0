// Test (Alt-T) in the file list.
#pragma once

#include "state/globals.h"

// Tests the tagged archives, or the highlighted one when none is tagged,
// with MIVO's own decoder: the progress on the bottom row (Esc stops after
// the archive being tested), then one verdict per archive on a screen that
// scrolls; Esc or Enter goes back to the file list, drawn anew.
void test_listed_archives(TagTable& tags);
