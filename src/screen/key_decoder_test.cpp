/*
 * Feeds terminal bytes to the key decoder and compares the DOS bytes that come out. Most cases are
 * rows of tables, each run on a new KeyDecoder so that nothing pending leaks from one row to the
 * next. The time-out is a call here, not a clock, so the choice between a lone ESC and the start
 * of a sequence is tested without waiting.
 */
#include "screen/key_decoder.h"

#include <gtest/gtest.h>

namespace {

// Feeds the bytes, then the time-out that follows when no more come.
std::string decode(const std::string& bytes, bool then_timeout = true) {
  KeyDecoder d;
  std::string out;
  for (char c : bytes) key_decoder_feed(&d, static_cast<uint8_t>(c), &out);
  // Without the time-out a trailing ESC or an unfinished sequence stays pending, and the result
  // lacks it.
  if (then_timeout) key_decoder_timeout(&d, &out);
  return out;
}

// The zero is built by count, since a string made from the literal "\0" would be empty.
std::string ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Modifiers are ignored: in ESC [ 19;2 ~ the number ends at the semicolon, and 19 gives kScanF6 +
// 2 = 66, the same as F8 without Shift. ESC O is both Alt-O and the start of the application keys,
// so only the time-out can make it Alt-O.
TEST(KeyDecoderTest, TerminalSequencesBecomeDosKeys) {
  const struct {
    const char* name;
    // A literal such as "\x1b" "d" is split because a hex escape takes every hex digit that
    // follows: unsplit, the d would become part of the number.
    std::string bytes;
    std::string dos;
  } cases[] = {
      {"Up", "\x1b[A", ext(72)},
      {"Down", "\x1b[B", ext(80)},
      {"Right", "\x1b[C", ext(77)},
      {"Left", "\x1b[D", ext(75)},
      {"Up, application mode", "\x1bOA", ext(72)},
      {"Down, application mode", "\x1bOB", ext(80)},
      {"Left, application mode", "\x1bOD", ext(75)},
      {"Up with Ctrl", "\x1b[1;5A", ext(72)},
      {"PgUp", "\x1b[5~", ext(73)},
      {"PgDn", "\x1b[6~", ext(81)},
      {"Home xterm", "\x1b[H", ext(71)},
      {"Home application", "\x1bOH", ext(71)},
      {"Home vt220", "\x1b[1~", ext(71)},
      {"Home rxvt", "\x1b[7~", ext(71)},
      {"End xterm", "\x1b[F", ext(79)},
      {"End application", "\x1bOF", ext(79)},
      {"End vt220", "\x1b[4~", ext(79)},
      {"End rxvt", "\x1b[8~", ext(79)},
      {"Insert", "\x1b[2~", ext(82)},
      {"Delete", "\x1b[3~", ext(83)},
      {"F1 xterm", "\x1bOP", ext(59)},
      {"F4 xterm", "\x1bOS", ext(62)},
      {"F1 Linux console", "\x1b[[A", ext(59)},
      {"F5 Linux console", "\x1b[[E", ext(63)},
      {"F1 rxvt", "\x1b[11~", ext(59)},
      {"F5", "\x1b[15~", ext(63)},
      {"F6", "\x1b[17~", ext(64)},
      {"F8", "\x1b[19~", ext(66)},
      {"F10", "\x1b[21~", ext(68)},
      {"F8 with Shift", "\x1b[19;2~", ext(66)},
      {"Alt-X", "\x1bx", ext(45)},
      {"Alt-D", "\x1b" "d", ext(32)},
      {"Alt-C", "\x1b" "c", ext(46)},
      {"Alt-M", "\x1bm", ext(50)},
      {"Alt-A", "\x1b" "a", ext(30)},
      {"Alt-Z", "\x1bz", ext(44)},
      {"Alt-Shift-X", "\x1bX", ext(45)},
      {"Alt-O, told from ESC O by the time-out", "\x1bO", ext(24)},
      {"Enter CR", "\r", "\r"},
      {"Enter LF", "\n", "\r"},
      {"Backspace DEL", "\x7f", "\x08"},
      {"Backspace BS", "\x08", "\x08"},
      {"Tab", "\t", "\t"},
      {"Shift-Tab", "\x1b[Z", ext(15)},
      {"Esc", "\x1b", "\x1b"},
      {"Esc Esc", "\x1b\x1b", "\x1b\x1b"},
      {"Esc then Enter", "\x1b\r", "\x1b\r"},
      {"Ctrl-C", "\x03", "\x03"},
      {"Ctrl-@", std::string(1, '\0'), ext(3)},
      {"plain letters", "aZ 9~", "aZ 9~"},
      {"e acute as UTF-8", "\xc3\xa9", "\x82"},
      {"sharp s as UTF-8", "\xc3\x9f", "\xe1"},
      {"light shade as UTF-8", "\xe2\x96\x91", "\xb0"},
      {"keypad 5 in application mode", "\x1bOu", "5"},
      {"keypad Enter", "\x1bOM", "\r"},
  };
  // EXPECT_EQ goes on after a failure, so one run names all the rows that fail.
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.dos) << c.name;
}

// The letter after many of the sequences shows that the decoder is back at its start and swallows
// no later key. The cursor report ends in R, which would be F3 if its leading ? did not mark it as
// private. The longest accepted row has 2 + 28 + 2 = 32 bytes, just kLongestSequence; its leading
// zeros leave the number 1, so it is Home. The rows with 100 digits go over the limit and are held
// back until a final byte or a control byte ends them.
TEST(KeyDecoderTest, UnknownOrBrokenInputIsDroppedWhole) {
  const struct {
    const char* name;
    std::string bytes;
    std::string dos;
  } cases[] = {
      {"unknown CSI", "\x1b[99~a", "a"},
      {"unknown final", "\x1b[5Xb", "b"},
      {"mouse report", "\x1b[<0;10;5Mc", "c"},
      {"focus event", "\x1b[Id", "d"},
      {"cursor report", "\x1b[?12;40Re", "e"},
      {"euro sign, not in 437", "\xe2\x82\xac" "f", "f"},
      {"emoji", "\xf0\x9f\x98\x80g", "g"},
      {"stray continuation byte", "\x80h", "h"},
      {"UTF-8 cut by a letter", "\xc3i", "i"},
      {"sequence cut by Enter", "\x1b[1\r", "\r"},
      {"sequence cut by another ESC", "\x1b[1\x1b[A", ext(72)},
      {"incomplete CSI at time-out", "\x1b[1;", ""},
      {"incomplete UTF-8 at time-out", "\xe2\x96", ""},
      {"longest sequence a key may send", "\x1b[" + std::string(28, '0') + "1~", ext(71)},
      {"longer sequence dropped whole", "\x1b[" + std::string(100, '1') + "~j", "j"},
      {"longer sequence cut by Enter", "\x1b[" + std::string(100, '1') + "\r", "\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.dos) << c.name;
}

// A stock xterm's Alt sets the eighth bit of the letter: Alt-C is U+00E3 in
// UTF-8, the byte 0xE3 in other locales. In a command loop (meta) the
// letters 0x80 | 'a' to 0x80 | 'z' are Alt keys; in a prompt they are the
// characters they are, and characters around them stay characters.
TEST(KeyDecoderTest, EightBitMetaLettersAreAltKeysOnlyInACommandLoop) {
  const struct {
    const char* name;
    // With utf8 off, a byte from 0x80 up is a whole character; with it on, the same byte may only
    // begin one.
    bool utf8, meta;
    std::string bytes;
    std::string dos;
  } cases[] = {
      {"Alt-C", true, true, "\xc3\xa3", ext(46)},
      {"Alt-M", true, true, "\xc3\xad", ext(50)},
      {"Alt-D", true, true, "\xc3\xa4", ext(32)},
      {"Alt-X", true, true, "\xc3\xb8", ext(45)},
      {"Alt-A, the first", true, true, "\xc3\xa1", ext(30)},
      {"Alt-Z, the last", true, true, "\xc3\xba", ext(44)},
      {"a grave, below the letters", true, true, "\xc3\xa0", "\x85"},
      {"u circumflex, above them", true, true, "\xc3\xbb", "\x96"},
      {"capital A tilde, no letter of Alt", true, true, "\xc3\x83x", "x"},
      {"Alt-C then a letter", true, true, "\xc3\xa3y", ext(46) + "y"},
      {"a acute in a prompt", true, false, "\xc3\xa1", "\xa0"},
      {"a tilde in a prompt, not in 437", true, false, "\xc3\xa3z", "z"},
      {"Alt-C as a byte", false, true, "\xe3", ext(46)},
      {"Alt-X as a byte", false, true, "\xf8", ext(45)},
      {"Alt-C as a byte, then a letter at once", false, true, "\xe3x", ext(46) + "x"},
      {"a grave as a byte", false, true, "\xe0", "\x85"},
      {"a acute as a byte in a prompt", false, false, "\xe1", "\xa0"},
      {"an arrow without UTF-8", false, true, "\x1b[B", ext(80)},
      {"ESC and a letter without UTF-8", false, true, "\x1b" "c", ext(46)},
  };
  // decode always uses the default settings, so this loop feeds a decoder of its own. Bytes C3 A3
  // join to 0xE3; less 0x80 and 'a' that is index 2, the letter C, whose scan code is 46. The
  // letters end at 0xFA, so 0xE0 and 0xFB on either side go through the code page instead.
  for (const auto& c : cases) {
    KeyDecoder d;
    d.utf8 = c.utf8;
    d.meta = c.meta;
    std::string out;
    for (char ch : c.bytes) key_decoder_feed(&d, static_cast<uint8_t>(ch), &out);
    // Checked before the time-out, which would empty the decoder and hide a key that still waited
    // for more bytes.
    EXPECT_FALSE(key_decoder_waiting(&d)) << c.name;
    key_decoder_timeout(&d, &out);
    EXPECT_EQ(out, c.dos) << c.name;
  }
}

// The keyboard code picks its read time-out by this answer: true too often delays or ends a read
// early, false too often leaves a lone ESC stuck.
TEST(KeyDecoderTest, WaitsOnlyInsideASequence) {
  KeyDecoder d;
  std::string out;
  key_decoder_feed(&d, 'a', &out);
  EXPECT_FALSE(key_decoder_waiting(&d));
  key_decoder_feed(&d, 0x1b, &out);
  EXPECT_TRUE(key_decoder_waiting(&d));
  EXPECT_EQ(out, "a");  // a lone ESC is not Esc until the time-out
  // The bracket rules out a lone ESC, so Down alone is added and no Esc comes before it.
  key_decoder_feed(&d, '[', &out);
  key_decoder_feed(&d, 'B', &out);
  EXPECT_FALSE(key_decoder_waiting(&d));
  EXPECT_EQ(out, std::string("a").append(ext(80)));
  // A UTF-8 lead byte waits too, and the time-out drops it.
  key_decoder_feed(&d, 0xc3, &out);
  EXPECT_TRUE(key_decoder_waiting(&d));
  key_decoder_timeout(&d, &out);
  EXPECT_FALSE(key_decoder_waiting(&d));
}

TEST(KeyDecoderTest, SeveralKeysInOneRead) {
  // No time-out is needed, as each key ends with its own last byte; ESC x is complete at the x
  // because only [ and O can carry on after ESC.
  EXPECT_EQ(decode("\x1b[A\x1b[Bq\x1bx\r", false), ext(72) + ext(80) + "q" + ext(45) + "\r");
}

}  // namespace
