#include "screen/cp437.h"

#include "dos/code_page.h"

namespace {

// Look-alikes for a terminal without UTF-8: 0x00-0x1F, then 0x7F-0xFF.
constexpr char kAsciiLow[] = " @@****oooomfdd*><|!PS_|^v><L-^v";
constexpr char kAsciiHigh[] =
    "^"                                  // 7F
    "CueaaaaceeeiiiAA"                   // 80
    "EaAooouuyOUcLYPf"                   // 90
    "aiounNao?--%%!<>"                   // A0
    "###|++++++|+++++"                   // B0
    "++++-++++++++=++"                   // C0
    "+++++++++++#####"                   // D0
    "aBGpSsutFTOd8fen"                   // E0
    "=+><||/~o..vn2# ";                  // F0
static_assert(sizeof(kAsciiLow) == 33 && sizeof(kAsciiHigh) == 130);

}  // namespace

// The glyphs are the DOS layer's one code page table.
char32_t cp437_to_unicode(uint8_t byte) { return dos_cp437_to_unicode(byte); }

char cp437_to_ascii(uint8_t byte) {
  if (byte < 0x20) return kAsciiLow[byte];
  if (byte >= 0x7F) return kAsciiHigh[byte - 0x7F];
  return static_cast<char>(byte);
}

int cp437_from_unicode(char32_t code) {
  for (int i = 0x80; i < 0x100; ++i)
    if (dos_cp437_to_unicode(static_cast<uint8_t>(i)) == code) return i;
  return -1;
}
