// Whether an archive is whole: every member decoded and CRC-checked, and
// how the walk ended. Pure: bytes in, a verdict out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arc/arc.h"
#include "arc/arc_decode.h"

// The verdict of an archive, the worst thing found first.
enum class ArcVerdictKind {
  kWhole,         // every member whole (an archive of no members too)
  kNotArchive,    // no member header where one must be
  kCutShort,      // the file ends inside a member's header or data
  kBadHeader,     // a header position past the first member holds no header
  kBadMember,     // a member fails its CRC or cannot be unpacked
  kNotSupported,  // the walk reached a method of 10 or above
};

// A member named by a verdict: its place (0-based) and its name.
struct ArcVerdictMember {
  int index = -1;
  char name[13] = {};
  uint8_t method = 0;
};

struct ArcVerdict {
  ArcVerdictKind kind = ArcVerdictKind::kWhole;
  int members = 0;              // member headers read
  int bad_members = 0;          // of them, members that are not whole
  ArcVerdictMember bad;         // the first member that is not whole
  ArcMemberStatus bad_status = ArcMemberStatus::kWhole;
  ArcVerdictMember end;         // where the walk ended early: cut, not supported
  int64_t end_position = 0;     // for kBadHeader and kCutShort, the byte
};

// Tests every member of the archive in src.
ArcVerdict arc_test_archive(ArcSource* src);

// The verdict in words: "whole, 4 members", "TEXT.TXT fails its CRC",
// "cut short in member 2 (RUNS.DAT)". Returns out.
char* arc_verdict_text(const ArcVerdict& verdict, char* out, size_t size);

// The verdict's kind as one word for counts: "whole", "damaged", ...
const char* arc_verdict_kind_word(ArcVerdictKind kind);
