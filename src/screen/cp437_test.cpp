/*
 * Checks the code page 437 conversions in both directions: chosen bytes against their exact glyph
 * and ASCII look-alike, then whole byte ranges for round trips and printable results.
 */
#include "screen/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437Test, GlyphsOfTheSymbolsBoxesAndLetters) {
  const struct {
    uint8_t byte;
    char32_t code;
    char ascii;
  } cases[] = {
      {0x00, U' ', ' '},     {0x01, U'\u263A', '@'}, {0x10, U'\u25BA', '>'}, {0x18, U'\u2191', '^'},
      {0x1F, U'\u25BC', 'v'}, {'A', U'A', 'A'},       {0x7F, U'\u2302', '^'}, {0x82, U'\u00E9', 'e'},
      {0xB0, U'\u2591', '#'}, {0xB3, U'\u2502', '|'}, {0xBA, U'\u2551', '|'}, {0xC4, U'\u2500', '-'},
      {0xC9, U'\u2554', '+'}, {0xCD, U'\u2550', '='}, {0xDB, U'\u2588', '#'}, {0xE1, U'\u00DF', 'B'},
      {0xFE, U'\u25A0', '#'}, {0xFF, U'\u00A0', ' '},
  };
  for (const auto& c : cases) {
    // The cast makes a failure show the byte as a number rather than as a character.
    EXPECT_EQ(cp437_to_unicode(c.byte), c.code) << int(c.byte);
    EXPECT_EQ(cp437_to_ascii(c.byte), c.ascii) << int(c.byte);
  }
}

TEST(Cp437Test, EveryHighByteComesBackFromItsGlyphAndLooksPrintable) {
  // Starts at 0x80 because cp437_from_unicode searches only the upper half; a repeated glyph there
  // would return the lower byte and fail.
  for (int b = 0x80; b <= 0xFF; ++b) EXPECT_EQ(cp437_from_unicode(cp437_to_unicode(static_cast<uint8_t>(b))), b);
  for (int b = 0; b <= 0xFF; ++b) {
    char a = cp437_to_ascii(static_cast<uint8_t>(b));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << b;
  }
  // Byte 0x01 has this glyph, yet the way back does not offer it.
  EXPECT_EQ(cp437_from_unicode(U'\u263A'), -1);  // a symbol of a control code
  EXPECT_EQ(cp437_from_unicode(U'\u20AC'), -1);  // the euro is not in 437
}

}  // namespace
