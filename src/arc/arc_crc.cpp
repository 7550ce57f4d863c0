/*
 * Computes the CRC-16 with one table lookup per byte; the table is built at compile time and the
 * running value stays with the caller.
 */
#include "arc/arc.h"

namespace {

// The table of the reflected polynomial 0xA001 (x^16 + x^15 + x^2 + 1).
struct CrcTable {
  uint16_t entry[256];
  constexpr CrcTable() : entry() {
    for (int i = 0; i < 256; ++i) {
      uint16_t crc = static_cast<uint16_t>(i);
      for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
      entry[i] = crc;
    }
  }
};
constexpr CrcTable kCrcTable;

}  // namespace

uint16_t arc_crc16(uint16_t crc, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // The low byte picks the entry, the high byte moves down.
    crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable.entry[(crc ^ bytes[i]) & 0xFF]);
  }
  return crc;
}
