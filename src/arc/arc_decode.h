// The decoder of every ARC method a member can use. Pure: bytes in, bytes
// and a CRC verdict out, never more than the header's unpacked length and
// never a byte outside the member's packed data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arc/arc.h"

// What became of one member.
enum class ArcMemberStatus {
  kWhole,         // every byte the header promises, and its CRC
  kBadCrc,        // the right length, the wrong CRC
  kBadLength,     // the data decode to fewer or more bytes than the header says
  kBadData,       // the data are not valid for the method (damaged or encrypted)
  kCutShort,      // the packed data run past the end of the archive
  kNotSupported,  // method 10 or above
  kStopped,       // the sink asked to stop
};

struct ArcMemberResult {
  ArcMemberStatus status;
  uint32_t written;  // bytes given to the sink
  uint16_t crc;      // CRC-16 of those bytes
};

// Receives the unpacked bytes in order; returning false stops the decoding.
using ArcSink = bool (*)(void* context, const uint8_t* bytes, size_t count);

// Decodes the member whose header lies at position, as arc_walk gives it.
// sink may be null when only the verdict is wanted. Time is linear in the
// packed and the unpacked length whatever the bytes hold.
ArcMemberResult arc_decode_member(ArcSource* src, const ArcHeader& header, int64_t position, ArcSink sink,
                                  void* context);

// A short phrase for a member's status: "fails its CRC".
const char* arc_member_status_text(ArcMemberStatus status);
