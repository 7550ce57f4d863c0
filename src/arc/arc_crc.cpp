#include "arc/arc.h"

namespace {

// The tables of the reflected polynomial 0xA001 (x^16 + x^15 + x^2 + 1):
// entry[0] a byte at a time, entry[k] that byte followed by k zero bytes,
// so eight bytes cost eight lookups and no chain of dependent steps.
struct CrcTables {
  uint16_t entry[8][256];
  constexpr CrcTables() : entry() {
    for (int i = 0; i < 256; ++i) {
      uint16_t crc = static_cast<uint16_t>(i);
      for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
      entry[0][i] = crc;
    }
    for (int k = 1; k < 8; ++k) {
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
  while (count >= 8) {
    const unsigned a = (crc ^ (bytes[0] | bytes[1] << 8)) & 0xFFFF;
    crc = static_cast<uint16_t>(t[7][a & 0xFF] ^ t[6][a >> 8] ^ t[5][bytes[2]] ^ t[4][bytes[3]] ^ t[3][bytes[4]] ^
                                t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]]);
    bytes += 8;
    count -= 8;
  }
  for (size_t i = 0; i < count; ++i) {
    crc = static_cast<uint16_t>((crc >> 8) ^ t[0][(crc ^ bytes[i]) & 0xFF]);
  }
  return crc;
}
