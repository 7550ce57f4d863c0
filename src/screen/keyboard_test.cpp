/*
 * Checks the key script that stands in for the terminal in tests, the parsing of the escape delay,
 * and the exit when there is no terminal. The script and its on/off flag are shared by the whole
 * process, so a test that begins a script also ends it, or later reads would still come from it.
 */
#include "screen/keyboard.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "dos/exit.h"
#include "screen/terminal.h"

namespace {

TEST(KeyboardTest, ScriptGivesBytesInOrderThenEnds) {
  keyboard_script_begin();
  keyboard_push('a');
  keyboard_push_ext(kScanDown);
  keyboard_push_text("Yz");
  keyboard_push(27);
  // An extended key counts as two, its 0 and its scan code: 1 + 2 + 2 + 1 = 6.
  EXPECT_EQ(keyboard_pending(), 6);
  const int expected[] = {'a', 0, 80, 'Y', 'z', 27};
  for (int k : expected) EXPECT_EQ(read_key(), k);
  EXPECT_EQ(keyboard_pending(), 0);
  EXPECT_THROW(read_key(), KeyScriptEnded);
  keyboard_script_end();
}

TEST(KeyboardTest, ScriptBeginStartsEmpty) {
  keyboard_script_begin();
  keyboard_push('x');
  // A second begin drops the unread 'x'.
  keyboard_script_begin();
  EXPECT_EQ(keyboard_pending(), 0);
  EXPECT_THROW(read_key(), KeyScriptEnded);
  keyboard_script_end();
}

TEST(KeyboardTest, TextWithHighBytesKeepsThemAsCodePageBytes) {
  keyboard_script_begin();
  // Where char is signed these bytes are negative; read_key must still give 0x82 and 0xE1.
  keyboard_push_text("\x82\xE1");
  EXPECT_EQ(read_key(), 0x82);
  EXPECT_EQ(read_key(), 0xE1);
  keyboard_script_end();
}

// ESCDELAY as ncurses reads it: milliseconds; anything else keeps 25.
TEST(KeyboardTest, EscapeDelayComesFromEscdelay) {
  const struct {
    const char* value;
    int ms;
  } cases[] = {{nullptr, 25}, {"", 25}, {"200", 200}, {"0", 0}, {"1000", 1000}, {"60000", 60000},
               {"60001", 25}, {"99999999999999999999", 25}, {"-5", 25}, {"20ms", 25}, {" 50", 25}};
  // A null value cannot be printed as a string, so the message says "unset".
  for (const auto& c : cases) EXPECT_EQ(escape_delay_ms(c.value), c.ms) << (c.value ? c.value : "unset");
}

// Redirects a descriptor to a file or /dev/null while it lives.
class Redirect {
 public:
  Redirect(int fd, const char* path, int flags) : fd_(fd) {
    // Text still buffered belongs to the old target and must leave before the descriptor changes.
    fflush(nullptr);
    saved_ = dup(fd);
    int f = open(path, flags, 0600);
    dup2(f, fd);
    close(f);
  }
  ~Redirect() {
    // What was written meanwhile must reach the file before the descriptor is given back.
    fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
  }

 private:
  int fd_;
  int saved_;
};

TEST(KeyboardTest, WithoutATerminalTheProgramSaysSoAndEnds) {
  char path[] = "/tmp/mivo-stderr-XXXXXX";
  int f = mkstemp(path);
  ASSERT_GE(f, 0);
  close(f);
  // Stays -1 if read_key returns without ProgramExit.
  int status = -1;
  {
    // The inner block ends both redirections before the file is read and the checks report.
    Redirect in(STDIN_FILENO, "/dev/null", O_RDONLY);
    Redirect err(STDERR_FILENO, path, O_WRONLY | O_TRUNC);
    keyboard_script_end();
    try {
      read_key();
    } catch (const ProgramExit& e) {
      status = e.status;
    }
  }
  FILE* r = fopen(path, "r");
  char text[100] = {};
  size_t n = fread(text, 1, sizeof text - 1, r);
  fclose(r);
  unlink(path);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(std::string(text, n), "mivo needs a terminal\n");
}

}  // namespace
