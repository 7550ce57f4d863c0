#include "screen/terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/exec.h"
#include "dos/exit.h"
#include "dos/signal_cleanup.h"
#include "screen/renderer.h"
#include "screen/video.h"

namespace {

enum class Mode { kNever, kOn, kSuspended, kEnded };

Mode mode = Mode::kNever;
Renderer renderer;
std::string frame;      // the bytes of one frame, kept to reuse its buffer
std::string held;       // program output written while full-screen mode was on
bool at_line_start = true;  // of what the normal screen last received

// What the signal handlers need, set up before full-screen mode starts.
volatile sig_atomic_t fullscreen_flag = 0;
volatile sig_atomic_t termios_saved = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t stop_asked = 0;  // SIGTSTP came while drawing
volatile sig_atomic_t continued = 0;   // SIGCONT: the terminal may show anything
bool may_stop = false;  // SIGTSTP was not ignored when MIVO started
struct termios saved_termios;
struct sigaction stop_action;
// The way back for the terminal's size now, in two buffers, so that a
// signal handler never reads one while it is rewritten.
struct LeaveSequence {
  char bytes[512];
  size_t length;
};
LeaveSequence leave_sequences[2];
volatile sig_atomic_t leave_index = 0;

void write_all(const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = write(STDOUT_FILENO, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    data += w;
    n -= static_cast<size_t>(w);
  }
}

void on_winch(int) { resized = 1; }

void on_continue(int) { continued = 1; }

// While MIVO draws, the stop waits for the key loop, which puts the
// terminal back first. Otherwise (a child runs on the normal screen) it
// stops at once, as it would without a handler.
void on_stop(int) {
  if (fullscreen_flag) {
    stop_asked = 1;
    return;
  }
  int saved_errno = errno;
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &stop_action, nullptr);
  errno = saved_errno;
}

void write_leave() {
  const LeaveSequence& l = leave_sequences[leave_index];
  std::atomic_signal_fence(std::memory_order_acquire);
  write_all(l.bytes, l.length);
}

void set_leave_sequence() {
  std::string leave = renderer_leave(renderer) + renderer.caps.rmcup;
  int next = 1 - leave_index;
  LeaveSequence& l = leave_sequences[next];
  l.length = leave.size() < sizeof l.bytes ? leave.size() : 0;
  memcpy(l.bytes, leave.data(), l.length);
  // A handler that sees the new index sees the whole sequence.
  std::atomic_signal_fence(std::memory_order_release);
  leave_index = next;
}

[[noreturn]] void no_terminal() {
  fputs("mivo needs a terminal\n", stderr);
  dos_exit(1);
}

[[noreturn]] void unknown_terminal(TermLoad why) {
  const char* term = getenv("TERM");
  if (term == nullptr || *term == '\0')
    fputs("mivo: TERM is not set; set it to the terminal's type, for example TERM=xterm-256color\n", stderr);
  else if (why == TermLoad::kUnknown)
    fprintf(stderr,
            "mivo: unknown terminal type '%s'; set TERM to a type this system knows (for example "
            "xterm-256color), or install the package ncurses-term\n",
            term);
  else
    fprintf(stderr, "mivo: the terminal type '%s' cannot place the cursor; set TERM to xterm-256color\n", term);
  dos_exit(1);
}

void read_size() {
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    renderer.lines = ws.ws_row;
    renderer.cols = ws.ws_col;
  }
}

}  // namespace

bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  // The variable that names the character set, as the C library picks it;
  // loading the locale itself would cost more than the first frame's scan.
  const char* name = lc_all && *lc_all ? lc_all : lc_ctype && *lc_ctype ? lc_ctype : lang;
  if (name == nullptr) return false;
  const char* dot = strchr(name, '.');
  if (dot == nullptr) return false;
  std::string codeset;
  for (const char* c = dot + 1; *c != '\0' && *c != '@'; ++c) {
    if (*c != '-') codeset.push_back(static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c));
  }
  return codeset == "utf8";
}

int escape_delay_ms(const char* value) {
  constexpr int kDefault = 25, kLongest = 60000;
  if (value == nullptr || *value == '\0') return kDefault;
  long ms = 0;
  for (const char* c = value; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return kDefault;
    ms = ms * 10 + (*c - '0');
    if (ms > kLongest) return kDefault;
  }
  return static_cast<int>(ms);
}

int terminal_escape_delay() {
  static const int delay = escape_delay_ms(getenv("ESCDELAY"));
  return delay;
}

namespace {

// Once, at the first key wait: the terminal's description, its modes as
// found, and the way back that a signal handler can write.
void start() {
  if (tcgetattr(STDIN_FILENO, &saved_termios) != 0) no_terminal();
  std::atomic_signal_fence(std::memory_order_release);
  termios_saved = 1;
  TermLoad loaded = term_caps_load(nullptr, &renderer.caps);
  if (loaded != TermLoad::kLoaded) unknown_terminal(loaded);
  renderer.caps.utf8 = locale_is_utf8(getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG"));
  term_caps_apply_no_color(&renderer.caps, getenv("NO_COLOR"));
  struct sigaction sa = {};
  sa.sa_handler = on_winch;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGWINCH, &sa, nullptr);
  // A continue must not fail a copy's read or a wait for a child; the key
  // wait's poll is woken all the same.
  sa.sa_handler = on_continue;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &sa, nullptr);
  // A stop from outside (kill -TSTP) is handled as Ctrl-Z is; one that was
  // ignored when MIVO started stays ignored.
  struct sigaction old;
  if (sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
    may_stop = true;
    stop_action = {};
    stop_action.sa_handler = on_stop;
    stop_action.sa_flags = SA_RESTART;
    sigemptyset(&stop_action.sa_mask);
    sigaction(SIGTSTP, &stop_action, nullptr);
  }
}

// Raw keys, no echo, no output processing: every byte written is the
// renderer's own.
void enter() {
  struct termios t = saved_termios;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &t);
  read_size();
  set_leave_sequence();
  renderer_forget(&renderer);
  frame = renderer.caps.smcup;
}

void flush_frame() {
  renderer_frame(&renderer, Video, &frame);
  write_all(frame.data(), frame.size());
  frame.clear();
}

// The terminal's size read again; what it shows is forgotten, and the way
// back is built for the new size.
void take_resize() {
  resized = 0;
  read_size();
  set_leave_sequence();
  renderer_forget(&renderer);
}

void handle_resize() {
  take_resize();
  flush_frame();
}

void to_normal_screen(const std::string& s) {
  if (s.empty()) return;
  fflush(stdout);
  write_all(s.data(), s.size());
  at_line_start = s.back() == '\n';
}

// The normal screen back, with the cursor on a fresh line, and the text
// that waited for it.
void leave_fullscreen() {
  write_leave();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_termios);
  fullscreen_flag = 0;
  // A terminal without an alternate screen was cleared: the cursor is home.
  if (renderer.caps.smcup.empty() || renderer.caps.rmcup.empty()) at_line_start = true;
  if (!at_line_start) to_normal_screen("\n");
  std::string h;
  h.swap(held);
  to_normal_screen(h);
}

constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previous[NSIG];

// End the children and remove the scratch files, then put the terminal back as
// MIVO found it (also when a child had changed it), then let the signal do
// what it did before: the default end, a core dump, or a sanitizer's report.
void on_fatal_signal(int sig) {
  bool child = dos_running_child() != 0;
  dos_signal_cleanup();
  const bool restore = termios_saved;
  std::atomic_signal_fence(std::memory_order_acquire);
  if (restore) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
  if (fullscreen_flag || child) write_leave();
  fullscreen_flag = 0;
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
    fflush(stdout);
    if (mode == Mode::kNever) start();
    enter();
    mode = Mode::kOn;
    fullscreen_flag = 1;
  }
  if (resized) take_resize();
  flush_frame();
}

void terminal_redraw() {
  if (mode != Mode::kOn) return;
  take_resize();
  flush_frame();
}

void terminal_stop() {
  stop_asked = 0;
  if (mode != Mode::kOn || !may_stop) return;
  write_leave();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_termios);
  fullscreen_flag = 0;
  struct sigaction dfl = {}, was;
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &was);
  // The whole process group, as the terminal's own Ctrl-Z would: a script
  // that started MIVO stops with it, so its shell sees the job stopped.
  kill(0, SIGTSTP);
  sigaction(SIGTSTP, &was, nullptr);
  continued = 0;
  enter();
  fullscreen_flag = 1;
  flush_frame();
}

void terminal_update() {
  if (mode == Mode::kOn || mode == Mode::kSuspended) terminal_render();
}

void terminal_bell() {
  if (mode == Mode::kOn) {
    write_all(renderer.caps.bel.empty() ? "\a" : renderer.caps.bel.c_str(),
              renderer.caps.bel.empty() ? 1 : renderer.caps.bel.size());
  } else if (isatty(STDOUT_FILENO)) {
    fflush(stdout);
    write_all("\a", 1);
  }
}

void terminal_write_text(const char* text, size_t length) {
  std::string s(text, length);
  if (mode == Mode::kOn)
    held += s;
  else
    to_normal_screen(s);
}

void terminal_suspend() {
  if (mode != Mode::kOn) return;
  leave_fullscreen();
  mode = Mode::kSuspended;
}

void terminal_end() {
  if (mode == Mode::kEnded) return;
  if (mode == Mode::kOn) leave_fullscreen();
  mode = Mode::kEnded;
  fflush(stdout);
}

bool terminal_fullscreen() { return mode == Mode::kOn; }

bool terminal_too_small() { return mode == Mode::kOn && renderer_too_small(renderer); }

void terminal_install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : kHandledSignals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0) continue;
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
    previous[sig] = old;
    // What the handler puts back is in place before it can run.
    std::atomic_signal_fence(std::memory_order_release);
    struct sigaction sa = {};
    sa.sa_handler = on_fatal_signal;
    // A second stop signal while the children tidy up waits its turn.
    sigemptyset(&sa.sa_mask);
    for (int stop : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&sa.sa_mask, stop);
    sigaction(sig, &sa, nullptr);
  }
  // A file grown past its limit: the write fails and the copy's own
  // disk-full path runs, instead of an end with the terminal left raw.
  signal(SIGXFSZ, SIG_IGN);
  atexit(end_at_exit);
}

void terminal_wait_key_normal_screen() {
  if (mode == Mode::kOn || !isatty(STDIN_FILENO)) return;
  fflush(stdout);
  struct termios was;
  if (tcgetattr(STDIN_FILENO, &was) != 0) return;
  struct termios t = was;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &t);
  // The whole key: after an ESC, the rest of its sequence, which comes at
  // once; the keys after it are MIVO's.
  char buf[32];
  ssize_t n;
  while ((n = read(STDIN_FILENO, buf, 1)) < 0 && errno == EINTR) {
  }
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  if (n == 1 && buf[0] == 0x1b && poll(&p, 1, terminal_escape_delay()) == 1) n = read(STDIN_FILENO, buf, sizeof buf);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &was);
}

int terminal_read_byte(int timeout_ms) {
  if (mode != Mode::kOn) terminal_render();
  long long deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
  for (;;) {
    if (stop_asked && mode == Mode::kOn) terminal_stop();
    if (continued && mode == Mode::kOn) {
      continued = 0;
      enter();
      flush_frame();
    }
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
