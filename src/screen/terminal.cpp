#include "screen/terminal.h"

#define NCURSES_WIDECHAR 1
#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif

#include <errno.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/dos.h"
#include "screen/console.h"
#include "screen/cp437.h"
#include "screen/video.h"

namespace {

enum class Mode { kNever, kOn, kSuspended, kEnded };

Mode mode = Mode::kNever;
SCREEN* screen = nullptr;
bool utf8 = false;
bool colours = false;
bool colours16 = false;  // bright colours of their own, else bold

Cell shadow[kScreenRows][kScreenCols];
bool shadow_valid = false;

// What the signal handlers need, set up before full-screen mode starts.
volatile sig_atomic_t fullscreen_flag = 0;
volatile sig_atomic_t resized = 0;
struct termios saved_termios;
char leave_sequence[128];
size_t leave_length = 0;

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_leave(const char* cap, const char* fallback) {
  const char* s = tigetstr(cap);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) s = fallback;
  size_t n = strlen(s);
  if (leave_length + n >= sizeof leave_sequence) return;
  memcpy(leave_sequence + leave_length, s, n);
  leave_length += n;
}

void on_winch(int) { resized = 1; }

[[noreturn]] void no_terminal() {
  fputs("mivo needs a terminal\n", stderr);
  dos_exit(1);
}

void set_up_colours() {
  colours = has_colors();
  if (!colours) return;
  start_color();
  colours16 = COLORS >= 16 && COLOR_PAIRS > 128;
  int fgs = colours16 ? 16 : 8;
  for (int fg = 0; fg < fgs; ++fg)
    for (int bg = 0; bg < 8; ++bg) {
      int pair = 1 + fg * 8 + bg;
      if (pair >= COLOR_PAIRS) continue;
      int ansi_fg = fg < 8 ? kPcToAnsi[fg] : kPcToAnsi[fg - 8] + 8;
      init_pair(static_cast<short>(pair), static_cast<short>(ansi_fg), static_cast<short>(kPcToAnsi[bg]));
    }
}

void start_curses() {
  tcgetattr(STDIN_FILENO, &saved_termios);
  setlocale(LC_CTYPE, "");
  utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // Ours before newterm, so ncurses leaves SIGWINCH to us.
  struct sigaction sa = {};
  sa.sa_handler = on_winch;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGWINCH, &sa, nullptr);
  screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) no_terminal();
  set_term(screen);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  set_up_colours();
  leave_length = 0;
  append_leave("sgr0", "\033[m");
  append_leave("cnorm", "");
  append_leave("rmcup", "\033[?1049l");
}

// The curses attribute and pair of a PC attribute.
void curses_style(uint8_t attr, attr_t* a, short* pair, bool* blank) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  *a = (attr & 0x80) ? A_BLINK : A_NORMAL;
  *blank = false;
  if (!colours) {
    if (bg != 0) *a |= A_REVERSE;
    if (fg >= 8) *a |= A_BOLD;
    *pair = 0;
    return;
  }
  if (!colours16 && fg >= 8) {
    *a |= A_BOLD;
    fg -= 8;
  }
  // Eight colours may leave too few pairs for all 64: a glyph in its own
  // background colour shows as a blank in another pair.
  if (1 + fg * 8 + bg >= COLOR_PAIRS && fg == bg) {
    fg = (bg + 1) % 8;
    *blank = true;
  }
  *pair = static_cast<short>(1 + fg * 8 + bg);
}

// A glyph in its own background colour cannot be seen (the invisible border
// of the list screens): it is drawn, and compared, as the blank it looks
// like, which keeps multi-byte glyphs out of the terminal's stream.
Cell shown(Cell cell) {
  bool blink = (cell.attr & 0x80) != 0;
  if (colours && !blink && (cell.attr & 0x0F) == ((cell.attr >> 4) & 0x07)) cell.ch = ' ';
  return cell;
}

void draw_cell(int row, int col, Cell cell) {
  attr_t a;
  short pair;
  bool blank;
  curses_style(cell.attr, &a, &pair, &blank);
  wchar_t text[2] = {0, 0};
  if (blank)
    text[0] = L' ';
  else if (utf8)
    text[0] = static_cast<wchar_t>(cp437_to_unicode(cell.ch));
  else
    text[0] = static_cast<wchar_t>(static_cast<unsigned char>(cp437_to_ascii(cell.ch)));
  cchar_t cc;
  setcchar(&cc, text, a, pair, nullptr);
  mvadd_wch(row, col, &cc);
}

void paint() {
  if (LINES < kScreenRows || COLS < kScreenCols) {
    char notice[120];
    snprintf(notice, sizeof notice, "mivo needs a terminal of 80 x 25 characters; this one is %d x %d", COLS,
             LINES);
    erase();
    mvaddnstr(0, 0, notice, COLS);
    curs_set(0);
    refresh();
    shadow_valid = false;
    return;
  }
  if (!shadow_valid) erase();
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) {
      Cell cell = shown(Video.cells[r][c]);
      Cell& seen = shadow[r][c];
      if (shadow_valid && seen.ch == cell.ch && seen.attr == cell.attr) continue;
      draw_cell(r, c, cell);
      seen = cell;
    }
  shadow_valid = true;
  int row = Video.cursor_row, col = Video.cursor_col;
  if (row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols) {
    move(row, col);
    curs_set(1);
  } else {
    curs_set(0);
  }
  refresh();
}

void handle_resize() {
  resized = 0;
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resize_term(ws.ws_row, ws.ws_col);
  clearok(curscr, TRUE);
  shadow_valid = false;
  paint();
}

void leave_fullscreen() {
  endwin();
  fullscreen_flag = 0;
}

void restore_on_signal() {
  if (!fullscreen_flag) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
  ssize_t ignored = write(STDOUT_FILENO, leave_sequence, leave_length);
  (void)ignored;
  fullscreen_flag = 0;
}

constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previous[NSIG];

// Restore, then let the signal do what it did before: the default end,
// a core dump, or a sanitizer's report.
void on_fatal_signal(int sig) {
  restore_on_signal();
  sigaction(sig, &previous[sig], nullptr);
  raise(sig);
}

void end_at_exit() { terminal_end(); }

long long now_ms() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

void terminal_render() {
  if (mode == Mode::kEnded) return;
  if (mode != Mode::kOn) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) no_terminal();
    console_flush();
    fflush(stdout);
    if (mode == Mode::kNever) {
      start_curses();
    } else {
      reset_prog_mode();
      clearok(curscr, TRUE);
    }
    shadow_valid = false;
    mode = Mode::kOn;
    fullscreen_flag = 1;
  }
  if (resized) handle_resize();
  paint();
}

void terminal_update() {
  if (mode == Mode::kOn || mode == Mode::kSuspended) terminal_render();
}

void terminal_bell() {
  if (mode == Mode::kOn) {
    ::beep();
  } else if (isatty(STDOUT_FILENO)) {
    fputc('\a', stdout);
    fflush(stdout);
  }
}

void terminal_suspend() {
  if (mode != Mode::kOn) return;
  leave_fullscreen();
  mode = Mode::kSuspended;
  console_release_held();
}

void terminal_end() {
  if (mode == Mode::kEnded) return;
  if (mode == Mode::kOn) leave_fullscreen();
  bool was_started = mode != Mode::kNever;
  mode = Mode::kEnded;
  if (was_started) console_release_held();
  console_flush();
  fflush(stdout);
}

bool terminal_fullscreen() { return mode == Mode::kOn; }

void terminal_install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : kHandledSignals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0) continue;
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
    previous[sig] = old;
    struct sigaction sa = {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
  atexit(end_at_exit);
}

int terminal_read_byte(int timeout_ms) {
  if (mode != Mode::kOn) terminal_render();
  long long deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
  for (;;) {
    if (resized && mode == Mode::kOn) handle_resize();
    int wait = -1;
    if (deadline >= 0) {
      long long left = deadline - now_ms();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    int r = poll(&p, 1, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) return -1;
    unsigned char b;
    ssize_t n = read(STDIN_FILENO, &b, 1);
    if (n == 1) return b;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    break;
  }
  // The terminal is gone (hang-up, end of input): nothing more can be read.
  terminal_end();
  dos_exit(1);
}
