// Decodes arbitrary bytes: as an archive when they start with a marker,
// else as the packed data of one member of the method the first byte
// picks. The output must stay within the header's length, reach the sink
// whole, and a whole member must be one.
#include <cstdlib>
#include <cstring>

#include "arc/arc_decode.h"
#include "arc/arc_verdict.h"

namespace {

struct Taken {
  uint32_t bytes = 0;
  uint16_t crc = 0;
  uint32_t stop_after;
};

// Stops a member whose header claims gigabytes: its time is linear in the
// output, and the fuzzer looks for faults, not for long members.
constexpr uint32_t kStopAfter = 1u << 20;

bool take(void* context, const uint8_t* bytes, size_t count) {
  auto* t = static_cast<Taken*>(context);
  if (count == 0) std::abort();
  t->bytes += static_cast<uint32_t>(count);
  t->crc = arc_crc16(t->crc, bytes, count);
  return t->bytes < t->stop_after;
}

void check_member(ArcSource* src, const ArcHeader& h, int64_t position) {
  Taken t;
  t.stop_after = kStopAfter;
  ArcMemberResult r = arc_decode_member(src, h, position, take, &t);
  if (r.written > h.unpacked_size) std::abort();
  if (r.written != t.bytes || r.crc != t.crc) std::abort();
  if (r.status == ArcMemberStatus::kWhole && (r.written != h.unpacked_size || r.crc != h.crc)) std::abort();
  if (r.status == ArcMemberStatus::kStopped && t.bytes < t.stop_after) std::abort();
}

struct Walking {
  ArcSource* src;
  bool small = true;  // every member claims at most kStopAfter bytes
};

bool visit(void* context, const ArcHeader& h, int64_t position) {
  auto* w = static_cast<Walking*>(context);
  check_member(w->src, h, position);
  if (h.unpacked_size > kStopAfter) w->small = false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] == kArcMarker) {
    ArcMemorySource src(data, size);
    Walking w{&src};
    arc_walk(&src, visit, &w);
    // The verdict decodes without a sink, to the lengths the headers claim.
    if (!w.small) return 0;
    ArcVerdict v = arc_test_archive(&src);
    if (v.bad_members > v.members) std::abort();
    char text[160];
    arc_verdict_text(v, text, sizeof text);
    if (std::strlen(text) == 0) std::abort();
    return 0;
  }
  if (size < 4) return 0;
  // One member: method, two bytes of unpacked length (a small claim keeps
  // each run short), then the packed data.
  ArcHeader h{};
  h.marker = kArcMarker;
  h.method = static_cast<uint8_t>(1 + data[0] % 9);
  h.header_size = 3;
  h.unpacked_size = static_cast<uint32_t>(data[1] | data[2] << 8) << 4;
  h.packed_size = static_cast<uint32_t>(size - 3);
  ArcMemorySource src(data, size);
  check_member(&src, h, 0);
  return 0;
}
