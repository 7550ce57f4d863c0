// Code page 437, the character set of DOS text and of the PC's screen.
#pragma once

#include <cstdint>
#include <string>

// The character that the PC shows for a byte: the symbols of 0x01-0x1F and
// 0x7F, ASCII from 0x20 to 0x7E, the letters, box lines and shades from 0x80
// up. 0x00 shows as a blank. Text converters keep 0x00-0x7F as they are.
char32_t dos_cp437_to_unicode(uint8_t byte);
// Appends the character in UTF-8 (code points below U+10000, as code page
// 437 has).
void dos_utf8_append(char32_t code, std::string* out);
