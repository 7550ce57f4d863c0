// The real terminal: full-screen mode, the renderer that copies video memory
// out, resize, the program's text on the normal screen, and the restore on
// every way out. The lowest part of the screen layer: it calls no other.
#pragma once

#include <cstddef>

// Brings the terminal up to date with video memory, entering full-screen
// mode first when it is not on. Called by the waits (key, pause, bell).
// Ends the program with "mivo needs a terminal" when there is none.
void terminal_render();
// As terminal_render, but only once full-screen mode has been entered (and
// not ended): a bell or a pause before the first key needs no terminal.
void terminal_update();
// Does the locale that the variables name (LC_ALL, else LC_CTYPE, else
// LANG; empty ones skipped) use UTF-8? Its codeset is read from the name
// ("C.UTF-8", "en_GB.utf8@euro"), without loading the locale.
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang);
// ESCDELAY, as ncurses programs read it: how many milliseconds the rest of
// an escape sequence may take before a lone ESC is Esc. 25 when unset or
// not a number of milliseconds up to a minute.
int escape_delay_ms(const char* value);
// The escape delay of this run, from the environment.
int terminal_escape_delay();
// Rings the terminal bell, when standard output is a terminal.
void terminal_bell();
// The program's text for the normal screen: written there at once, or, while
// full-screen mode is on, kept until it ends.
void terminal_write_text(const char* text, size_t length);
// Ends full-screen mode: the terminal's normal screen is back, with the
// cursor on a fresh line, then the text that waited. The next render enters
// it again and repaints.
void terminal_suspend();
// Ends full-screen mode for good (normal end, fatal end); safe to call
// more than once and when it never started.
void terminal_end();
bool terminal_fullscreen();
// Ctrl-L: forgets what the terminal shows and draws all of it again.
void terminal_redraw();
// Ctrl-Z: the terminal as it was found, the program stopped as a job; when
// it is continued, full-screen mode again and all of it drawn.
void terminal_stop();
// True while full-screen mode shows the notice of a terminal smaller than
// the screen instead of the screen.
bool terminal_too_small();
// Installs the handlers that restore the terminal on SIGTERM, SIGHUP,
// SIGQUIT and crash signals, and ignores SIGXFSZ. Called once at start.
void terminal_install_handlers();
// Waits for one key on the normal screen, read raw without echo and
// without entering full-screen mode; at once when there is no terminal.
void terminal_wait_key_normal_screen();
// Reads one byte of key input from the terminal, waiting at most
// timeout_ms (-1: without limit); -1 when none came. Handles resize while
// it waits.
int terminal_read_byte(int timeout_ms);
