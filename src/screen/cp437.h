// Code page 437: the glyph of every byte as Unicode and as an ASCII
// look-alike, and the way back from Unicode for typed characters.
#pragma once

#include <cstdint>

char32_t cp437_to_unicode(uint8_t byte);
char cp437_to_ascii(uint8_t byte);
// The byte 0x80-0xFF of a typed character; -1 when code page 437 has none
// (control symbols 0x01-0x1F are never typed: they would be control keys).
int cp437_from_unicode(char32_t code);
