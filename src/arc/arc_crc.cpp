#include "arc/arc.h"

namespace {

// The tables of the reflected polynomial 0xA001 (x^16 + x^15 + x^2 + 1):
// entry[0] a byte at a time, entry[k] that byte followed by k zero bytes,
// so sixteen bytes cost sixteen lookups and no chain of dependent steps.
struct CrcTables {
  uint16_t entry[16][256];
  constexpr CrcTables() : entry() {
    for (int i = 0; i < 256; ++i) {
      uint16_t crc = static_cast<uint16_t>(i);
      for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
      entry[0][i] = crc;
    }
    for (int k = 1; k < 16; ++k) {
      for (int i = 0; i < 256; ++i) {
        uint16_t prev = entry[k - 1][i];
        entry[k][i] = static_cast<uint16_t>((prev >> 8) ^ entry[0][prev & 0xFF]);
      }
    }
  }
};
constexpr CrcTables kCrc;

}  // namespace

uint16_t arc_crc16(uint16_t crc, const uint8_t* bytes, size_t count) {
  const auto& t = kCrc.entry;
  while (count >= 16) {
    const unsigned a = (crc ^ (bytes[0] | bytes[1] << 8)) & 0xFFFF;
    crc = static_cast<uint16_t>(t[15][a & 0xFF] ^ t[14][a >> 8] ^ t[13][bytes[2]] ^ t[12][bytes[3]] ^
                                t[11][bytes[4]] ^ t[10][bytes[5]] ^ t[9][bytes[6]] ^ t[8][bytes[7]] ^
                                t[7][bytes[8]] ^ t[6][bytes[9]] ^ t[5][bytes[10]] ^ t[4][bytes[11]] ^
                                t[3][bytes[12]] ^ t[2][bytes[13]] ^ t[1][bytes[14]] ^ t[0][bytes[15]]);
    bytes += 16;
    count -= 16;
  }
  for (size_t i = 0; i < count; ++i) {
    crc = static_cast<uint16_t>((crc >> 8) ^ t[0][(crc ^ bytes[i]) & 0xFF]);
  }
  return crc;
}
