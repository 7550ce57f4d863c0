#include "dos/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage437, EveryByteHasTheCharacterThePcShows) {
  struct Case {
    uint8_t byte;
    char32_t unicode;
  } cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x0D, U'\u266A'}, {0x1A, U'\u2192'}, {0x1F, U'\u25BC'},
      {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
      {0x82, U'\u00E9'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xBA, U'\u2551'}, {0xC9, U'\u2554'},
      {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xF9, U'\u2219'},
      {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_cp437_to_unicode(c.byte), c.unicode) << int(c.byte);
}

TEST(CodePage437, NoTwoBytesShareACharacterButTheBlank) {
  // 0x00 and 0x20 both show as a blank; every other glyph is its own, so
  // a typed character finds its one byte.
  for (int a = 1; a < 256; ++a) {
    for (int b = a + 1; b < 256; ++b) {
      EXPECT_NE(dos_cp437_to_unicode(static_cast<uint8_t>(a)), dos_cp437_to_unicode(static_cast<uint8_t>(b)))
          << a << " " << b;
    }
  }
}

}  // namespace
