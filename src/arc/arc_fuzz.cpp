// Walks arbitrary bytes as an archive; every header seen must be sane.
#include <cstdlib>
#include <cstring>

#include "arc/arc.h"

namespace {

bool check_header(void* context, const ArcHeader& h, int64_t position) {
  auto* length = static_cast<int64_t*>(context);
  // The context is the input's length: a header visited at or past it would have been decoded from
  // nothing.
  if (position < 0 || position >= *length) std::abort();
  if (h.marker != kArcMarker || h.method < 1 || h.method > 9) std::abort();
  if (std::strlen(h.name) > 12) std::abort();
  if (h.header_size != (h.method == 1 ? kArcOldHeaderSize : kArcHeaderSize)) std::abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ArcMemorySource src(data, size);
  int64_t length = static_cast<int64_t>(size);
  ArcWalkResult r = arc_walk(&src, check_header, &length);
  // Reaching the end of file is exempt, since a large packed size may carry the position past the
  // length.
  if (r.end != ArcWalkEnd::kEndOfFile && (r.position < 0 || r.position >= length)) std::abort();
  return 0;
}
