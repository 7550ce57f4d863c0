// Keys in the DOS form: one byte, or 0 followed by a PC scan code.
#pragma once

#include <initializer_list>
#include <string>

#include "screen/key_codes.h"

// Reads one key byte without echo; Ctrl-C arrives as 3. Before it waits,
// the screen is brought up to date. When a key script is set, it reads
// from the script, and throws KeyScriptEnded when the script runs out.
int read_key();

// Reads the first byte of a key in a command loop: as read_key, and an
// 8-bit meta key's letter (what a stock xterm sends for Alt-C: U+00E3, or
// the byte 0xE3 where the locale is not UTF-8) is Alt with that letter, so
// 0 comes first and read_key then gives the scan code.
int read_command_key();

struct KeyScriptEnded {};
// Takes the keys typed meanwhile without waiting (the screen is brought up
// to date first): true when Esc was among them; it and the keys before it
// are then used up, the others stay to be read. A key script is looked at
// for an Esc next.
bool esc_typed();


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
