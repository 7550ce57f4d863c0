// Keys in the DOS form: one byte, or 0 followed by a PC scan code.
#pragma once

#include <initializer_list>
#include <string>

#include "screen/key_codes.h"

// Reads one key byte without echo; Ctrl-C arrives as 3. Before it waits,
// the screen is brought up to date. When a key script is set, it reads
// from the script, and throws KeyScriptEnded when the script runs out.
int read_key();

struct KeyScriptEnded {};

// The key that read_key would give next, left for it to read, when one has
// come already; -1 at once when none has (a script that ran out too). For
// a long run that Esc may stop.
int peek_key();

// Waits for a key on the terminal's normal screen (full-screen mode stays
// off). From a key script it takes one key, when one is there.
void wait_key_normal_screen();

// Tests: scripted keys. Plain bytes, and ext(scan) for an extended key.
void keyboard_script_begin();
void keyboard_push(int byte);
void keyboard_push_ext(int scan_code);
void keyboard_push_text(const char* text);
// Keys left unread in the script.
int keyboard_pending();
// Back to the real terminal.
void keyboard_script_end();
