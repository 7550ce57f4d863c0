/*
 * Drives line_input with scripted keys and then reads the result back from the returned struct and
 * from video memory. The fixture starts a script for each test and ends it afterwards; the window
 * is opened by the test itself. Keys must be pushed before line_input is called, since it reads
 * until Enter or Esc and an empty script throws.
 */
#include "screen/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/window.h"

namespace {

// A key script: plain bytes, and -scan for an extended key.
struct LineCase {
  const char* what;
  std::vector<int> keys;
  int max_length;
  std::string line;
  bool escaped;
  std::string field;  // the text shown, before the blanks that fill the field
};

// Scan codes are negated so that one list of ints can hold both kinds of key; push turns them
// back.
constexpr int Left = -kScanLeft, Right = -kScanRight;
constexpr int Enter = 13, Esc = 27, Backspace = 8;

// The text must be ASCII: where char is signed, a byte above 127 would become negative and be
// pushed as an extended key. The case with code 200 therefore lists its keys as ints.
std::vector<int> text_keys(const std::string& s, std::vector<int> tail) {
  std::vector<int> keys(s.begin(), s.end());
  keys.insert(keys.end(), tail.begin(), tail.end());
  return keys;
}

class LineInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video_reset();
    wn_reset();
    keyboard_script_begin();
  }
  void TearDown() override { keyboard_script_end(); }
  static void key(int byte) { keyboard_push(byte); }
  static void ext(int scan) { keyboard_push_ext(scan); }
  static void keys(const char* t) { keyboard_push_text(t); }
  static std::string text(int r, int c, int n) { return video_text(r, c, n); }
  static uint8_t attr(int r, int c) { return video_attr(r, c); }

  // The add prompt's window: field at window row 6, column 10, which is
  // screen row 9, column 21.
  void open_prompt() {
    // Window cell 0, 0 falls on screen row 3, column 11, so the field at 6, 10 is at 3 + 6 = 9 and
    // 11 + 10 = 21.
    w = wn_create(0, 2, 10, 58, 11, 11, 9);
    ASSERT_NE(w, 0);
    wn_color(w, 14, 9);
  }
  void push(const std::vector<int>& keys_) {
    for (int k : keys_) k < 0 ? ext(-k) : key(k);
  }
  WindowHandle w = 0;
};

TEST_F(LineInputTest, KeyScripts) {
  const std::string x39(39, 'X');
  const std::vector<LineCase> cases = {
      {"Enter first blanks the default", {Enter}, 39, "", false, ""},
      {"Esc after text", text_keys("abc", {Esc}), 39, "", true, "ABC"},
      {"typed path upper-cased", text_keys("c:\\arc\\new.arc", {Enter}), 39, "C:\\ARC\\NEW.ARC", false, "C:\\ARC\\NEW.ARC"},
      {"bar tilde brace kept", text_keys("|~{}`", {Enter}), 39, "|~{}`", false, "|~{}`"},
      {"full field ignores the 40th, Backspace takes the 39th", text_keys(std::string(40, 'x'), {Backspace, Enter}), 39,
       std::string(38, 'X'), false, std::string(38, 'X')},
      {"full field", text_keys(std::string(40, 'x'), {Enter}), 39, x39, false, x39},
      {"Right arrow on empty adds a blank", {Right, Enter}, 39, " ", false, ""},
      {"Right arrow between letters", {'A', 'B', Right, 'C', Enter}, 39, "AB C", false, "AB C"},
      {"Right arrow on a full field", {'A', 'B', 'C', Right, Enter}, 3, "ABC", false, "ABC"},
      {"Backspace on empty", {Backspace, Enter}, 39, "", false, ""},
      {"Left arrow as Backspace", {'A', 'B', 'C', Left, Enter}, 39, "AB", false, "AB"},
      {"Left arrow on empty", {Left, 'Q', Enter}, 39, "Q", false, "Q"},
      {"Ctrl-A and Tab stored", {'A', 1, 9, 'B', Enter}, 39, "A\x01\tB", false, "A\x01\tB"},
      {"codes above the letters are kept", {200, 127, Enter}, 39, "\xC8\x7F", false, "\xC8\x7F"},
      {"other extended keys ignored",
       {'A', -kScanUp, -kScanDown, -kScanHome, -kScanEnd, -kScanInsert, -kScanDelete, -kScanF1, 'B', Enter}, 39, "AB",
       false, "AB"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases run inside one test, so SetUp does not run between them and the screen and windows
    // are reset here.
    wn_reset();
    video_reset();
    open_prompt();
    wn_puts(w, 6, 10, "C:\\WORK");  // a default shown by the caller
    push(c.keys);
    const LineInput got = line_input(w, c.max_length, 6, 10);
    EXPECT_EQ(std::string(got.text), c.line);
    EXPECT_EQ(got.escaped, c.escaped);
    // The field is compared over its full width, so remains of the default would show. It can
    // differ from the returned text: after Esc the text is empty but ABC is still on the screen,
    // and the blank from Right on an empty field is the same as padding.
    std::string field = c.field + std::string(static_cast<size_t>(c.max_length) - c.field.size(), ' ');
    EXPECT_EQ(text(9, 21, c.max_length), field);
    EXPECT_EQ(attr(9, 21), 14);
    // Nothing may be left over: the entry has to take every key up to and including the last.
    EXPECT_EQ(keyboard_pending(), 0);
    wn_close(w);
  }
}

TEST_F(LineInputTest, DefaultStaysUntilTheFirstKeyWithTheCursorOnTheField) {
  open_prompt();
  wn_puts(w, 6, 10, "C:\\WORK");
  // With no key pushed, the first read_key throws before the field is wiped, which freezes the
  // state a user sees while the prompt waits.
  EXPECT_THROW(line_input(w, 39, 6, 10), KeyScriptEnded);
  EXPECT_EQ(text(9, 21, 8), "C:\\WORK ");
  EXPECT_EQ(Video.cursor_row, 9);
  EXPECT_EQ(Video.cursor_col, 21);
}

TEST_F(LineInputTest, CursorFollowsTheTextAndTrackingEndsWithTheEntry) {
  open_prompt();
  keys("abc");
  key(Backspace);
  key(Enter);
  line_input(w, 39, 6, 10);
  EXPECT_EQ(Video.cursor_row, 9);
  // Three letters less one for Backspace leave a length of 2, so the cursor is at 21 + 2 = 23.
  EXPECT_EQ(Video.cursor_col, 23);
  // The entry has switched wn_sync off, so moving the window's own position no longer moves the
  // screen cursor.
  wn_locate(w, 0, 0);
  EXPECT_EQ(Video.cursor_row, 9);
  EXPECT_EQ(Video.cursor_col, 23);
}

TEST_F(LineInputTest, InputBoxToTheCell) {
  open_prompt();
  draw_input_box(w, 5, 8);  // screen row 8, column 19
  std::string rule(41, '\xC4');
  EXPECT_EQ(text(8, 19, 43), "\xDA" + rule + "\xBF");
  // The prompt's two characters and 39 blanks fill the 41 cells between the sides.
  EXPECT_EQ(text(9, 19, 43), "\xB3> " + std::string(39, ' ') + "\xB3");
  EXPECT_EQ(text(10, 19, 43), "\xC0" + rule + "\xD9");
  for (int c = 19; c < 62; ++c) {
    EXPECT_EQ(attr(8, c), 4);
    EXPECT_EQ(attr(10, c), 4);
  }
  EXPECT_EQ(attr(9, 19), 4);
  EXPECT_EQ(attr(9, 20), 14);
  EXPECT_EQ(attr(9, 21), 14);
  // Only the two cells of "> " are drawn in colour 14; the blanks after them keep the box's 4
  // until something is typed there.
  EXPECT_EQ(attr(9, 22), 4);
  EXPECT_EQ(attr(9, 61), 4);
  // The box covers columns 19 to 61, so the cells at 18 and 62 must be untouched.
  EXPECT_EQ(text(8, 18, 1), " ");
  EXPECT_EQ(text(8, 62, 1), " ");
  wn_puts(w, 0, 0, "Y");  // the input colour stays set
  EXPECT_EQ(attr(3, 11), 14);
}

}  // namespace
