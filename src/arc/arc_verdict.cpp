/*
 * Tests a whole archive and puts the outcome into one verdict and its wording. arc_test_archive
 * looks for a marker, then walks the members with test_member, which decodes each one and notes
 * damage in the verdict through the shared Testing context. The reason the walk ended sets the
 * kind, which a cut member or damaged members may then override. arc_verdict_text and
 * arc_verdict_kind_word only read the finished result.
 */
#include "arc/arc_verdict.h"

#include <cstdio>
#include <cstring>

namespace {

// Context of one walk. src and verdict are borrowed from arc_test_archive and must outlive the
// walk.
struct Testing {
  ArcSource* src;
  int64_t length;
  ArcVerdict* verdict;
  bool cut = false;
};

void name_member(ArcVerdictMember* m, int index, const char* name, uint8_t method) {
  m->index = index;
  std::snprintf(m->name, sizeof m->name, "%s", name);
  m->method = method;
}

bool test_member(void* context, const ArcHeader& header, int64_t position) {
  auto* t = static_cast<Testing*>(context);
  ArcVerdict* v = t->verdict;
  // The index counts from 0, and a member whose data is cut is counted too.
  const int index = v->members++;
  const int64_t data = position + static_cast<int64_t>(header.header_size);
  // Compares with the bytes left: 100 packed bytes behind a 29-byte header fit a length of 129 but
  // not 128. Without this stop the walk would step past the end and finish as if the archive were
  // complete.
  if (static_cast<int64_t>(header.packed_size) > t->length - data) {
    t->cut = true;
    name_member(&v->end, index, header.name, header.method);
    v->end_position = t->length;
    return false;
  }
  ArcMemberResult r = arc_decode_member(t->src, header, position, nullptr, nullptr);
  if (r.status != ArcMemberStatus::kWhole) {
    // Only the first damaged member is kept by name and status; later ones just raise the count,
    // and the walk goes on.
    if (v->bad_members++ == 0) {
      name_member(&v->bad, index, header.name, header.method);
      v->bad_status = r.status;
    }
  }
  return true;
}

// A first header of method 10 or above is an archive of a later kind only
// when its name field looks like a name; otherwise the 0x1A was chance.
bool looks_like_header(ArcSource* src, int64_t position, ArcVerdictMember* m) {
  // Marker, method and the 13-byte name field. n stops at 12, so bytes[2 + n] stays inside the
  // array.
  uint8_t bytes[15];
  size_t got = src->read_at(position, bytes, sizeof bytes);
  if (got < sizeof bytes) return false;
  m->method = bytes[1];
  size_t n = 0;
  while (n < 12 && bytes[2 + n] >= 0x20 && bytes[2 + n] < 0x7F) ++n;
  if (n == 0 || bytes[2 + n] != 0) return false;
  std::memcpy(m->name, bytes + 2, n);
  m->name[n] = '\0';
  return true;
}

}  // namespace

ArcVerdict arc_test_archive(ArcSource* src) {
  ArcVerdict v;
  const int64_t length = src->length();
  // Finding no marker yields the length, so an empty source, 0 >= 0, ends here too.
  if (arc_first_marker(src) >= length) {
    v.kind = ArcVerdictKind::kNotArchive;
    return v;
  }
  Testing t{src, length, &v};
  ArcWalkResult walk = arc_walk(src, test_member, &t);
  switch (walk.end) {
    case ArcWalkEnd::kEndOfFile:
    case ArcWalkEnd::kEndMarker:
    case ArcWalkEnd::kEmptyName:
    case ArcWalkEnd::kStopped:
      break;
    case ArcWalkEnd::kMethodAbove9:
      if (looks_like_header(src, walk.position, &v.end)) {
        // This header was not visited, so the count is its index: after two members it is 2,
        // worded as "member 3".
        v.end.index = v.members;
        v.kind = ArcVerdictKind::kNotSupported;
      } else if (v.members == 0) {
        v.kind = ArcVerdictKind::kNotArchive;
      } else {
        v.kind = ArcVerdictKind::kBadHeader;
        v.end_position = walk.position;
        v.end.index = v.members;
      }
      break;
    case ArcWalkEnd::kInvalidMarker:
      v.kind = v.members == 0 ? ArcVerdictKind::kNotArchive : ArcVerdictKind::kBadHeader;
      v.end_position = walk.position;
      v.end.index = v.members;
      break;
    case ArcWalkEnd::kCutHeader:
      v.kind = v.members == 0 ? ArcVerdictKind::kNotArchive : ArcVerdictKind::kCutShort;
      v.end_position = walk.position;
      v.end.index = v.members;
      break;
  }
  // The walk reports such a stop as kStopped, which sets no kind above.
  if (t.cut) v.kind = ArcVerdictKind::kCutShort;
  // Damage replaces only these two kinds. The cut and bad header kinds stay, and their text
  // mentions the damaged member as well.
  if (v.bad_members > 0 && (v.kind == ArcVerdictKind::kWhole || v.kind == ArcVerdictKind::kNotSupported)) {
    v.kind = ArcVerdictKind::kBadMember;
  }
  return v;
}

namespace {

// "member 2 (RUNS.DAT)", or "member 2" for a header cut before its name.
void member_words(const ArcVerdictMember& m, char* out, size_t size) {
  if (m.name[0] != '\0') {
    std::snprintf(out, size, "member %d (%s)", m.index + 1, m.name);
  } else {
    std::snprintf(out, size, "member %d", m.index + 1);
  }
}

}  // namespace

// Writes at most size bytes and returns out. size must be at least 1, since the damaged case
// measures the text with strlen before adding to it.
char* arc_verdict_text(const ArcVerdict& v, char* out, size_t size) {
  char bad[40];
  char end[40];
  member_words(v.bad, bad, sizeof bad);
  member_words(v.end, end, sizeof end);
  char more[32] = "";
  // The first damaged member is named, so three of them give " (and 2 more)".
  if (v.bad_members > 1) std::snprintf(more, sizeof more, " (and %d more)", v.bad_members - 1);
  const char* plural = v.members == 1 ? "" : "s";
  switch (v.kind) {
    case ArcVerdictKind::kWhole:
      std::snprintf(out, size, "whole, %d member%s", v.members, plural);
      break;
    case ArcVerdictKind::kNotArchive:
      std::snprintf(out, size, "not an archive");
      break;
    case ArcVerdictKind::kCutShort:
      if (v.bad_members > 0) {
        std::snprintf(out, size, "cut short in %s; %s %s%s", end, bad, arc_member_status_text(v.bad_status), more);
      } else {
        std::snprintf(out, size, "cut short in %s", end);
      }
      break;
    case ArcVerdictKind::kBadHeader:
      if (v.bad_members > 0) {
        std::snprintf(out, size, "no header at byte %lld after %d member%s; %s %s%s",
                      static_cast<long long>(v.end_position), v.members, plural, bad,
                      arc_member_status_text(v.bad_status), more);
      } else {
        std::snprintf(out, size, "no header at byte %lld after %d member%s", static_cast<long long>(v.end_position),
                      v.members, plural);
      }
      break;
    case ArcVerdictKind::kBadMember:
      std::snprintf(out, size, "%s %s%s", bad, arc_member_status_text(v.bad_status), more);
      // True when an unsupported header ended the walk but damage took over the kind, so both
      // facts are told.
      if (v.end.method > 9 && v.end.name[0] != '\0') {
        size_t n = std::strlen(out);
        std::snprintf(out + n, size - n, "; %s has method %d, not supported", end, v.end.method);
      }
      break;
    case ArcVerdictKind::kNotSupported:
      std::snprintf(out, size, "%s has method %d, not supported", end, v.end.method);
      break;
  }
  return out;
}

// Returns string literals, which the caller must not free. Bad headers and bad members share one
// word.
const char* arc_verdict_kind_word(ArcVerdictKind kind) {
  switch (kind) {
    case ArcVerdictKind::kWhole: return "whole";
    case ArcVerdictKind::kNotArchive: return "not an archive";
    case ArcVerdictKind::kCutShort: return "cut short";
    case ArcVerdictKind::kBadHeader:
    case ArcVerdictKind::kBadMember: return "damaged";
    case ArcVerdictKind::kNotSupported: return "not supported";
  }
  return "";
}
