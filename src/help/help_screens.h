// The command summary of each list.
#pragma once

#include "screen/window.h"

extern WindowHandle HelpWindow;

void help_file_list();
void help_archive();
void help_source_picker();
