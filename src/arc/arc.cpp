#include "arc/arc.h"

#include <cstring>

namespace {

uint32_t read_le32(const uint8_t* p) {
  // Each byte is widened before its shift: a top byte of 0x80 or more shifted by 24 as a plain int
  // would reach the sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t read_le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool is_member_method(uint8_t method) { return method >= 1 && method <= 9; }

}  // namespace

int64_t arc_first_marker(ArcSource* src) {
  const int64_t length = src->length();
  const int64_t end = length < kArcMarkerSearchLimit ? length : kArcMarkerSearchLimit;
  uint8_t chunk[4096];
  int64_t offset = 0;
  while (offset < end) {
    size_t want = end - offset < static_cast<int64_t>(sizeof chunk) ? static_cast<size_t>(end - offset) : sizeof chunk;
    size_t got = src->read_at(offset, chunk, want);
    // A source that gives nothing before its stated length, as after a read error, ends the search
    // as if no marker were there.
    if (got == 0) break;
    const void* hit = std::memchr(chunk, kArcMarker, got);
    if (hit != nullptr) return offset + (static_cast<const uint8_t*>(hit) - chunk);
    offset += static_cast<int64_t>(got);
  }
  return length;
}

bool arc_has_member_header(ArcSource* src) {
  const int64_t length = src->length();
  const int64_t position = arc_first_marker(src);
  if (position >= length) return false;
  uint8_t bytes[kArcHeaderSize];
  size_t got = src->read_at(position, bytes, sizeof bytes);
  ArcHeader header;
  if (got == 0 || !arc_decode_header(bytes, got, &header)) return false;
  if (!is_member_method(header.method) || header.name[0] == '\0') return false;
  // The room left is worked out in 64 bits: with the marker at 0 of a 60-byte file and a 29-byte
  // header, packed sizes up to 31 pass.
  return header.packed_size <= length - position - static_cast<int64_t>(header.header_size);
}

bool arc_decode_header(const uint8_t* bytes, size_t count, ArcHeader* out) {
  if (count < 2) return false;
  *out = ArcHeader{};
  out->marker = bytes[0];
  out->method = bytes[1];
  out->header_size = out->method == 1 ? kArcOldHeaderSize : kArcHeaderSize;
  // An end marker or a method above 9 succeeds with the fields after the method left zero, so
  // callers must look at the method before they use them.
  if (!is_member_method(out->method)) return true;
  if (count < out->header_size) return false;

  // The name field holds 13 bytes; without a NUL, 12 of them are the name.
  size_t n = 0;
  while (n < 12 && bytes[2 + n] != 0) ++n;
  std::memcpy(out->name, bytes + 2, n);
  out->name[n] = '\0';

  out->packed_size = read_le32(bytes + 15);
  out->date = read_le16(bytes + 19);
  out->time = read_le16(bytes + 21);
  out->crc = read_le16(bytes + 23);
  // Method 1 headers end before the unpacked length: the data is stored.
  out->unpacked_size = out->method == 1 ? out->packed_size : read_le32(bytes + 25);
  return true;
}

ArcWalkResult arc_walk(ArcSource* src, ArcVisit visit, void* context) {
  const int64_t length = src->length();
  int64_t position = arc_first_marker(src);
  // A member without a name is a member all the same: the walk goes on
  // past it. Only when no header follows it is it taken for the last one,
  // and what follows it for bytes that are none of the archive's.
  int64_t nameless = -1;
  while (position < length) {
    uint8_t bytes[kArcHeaderSize];
    size_t got = src->read_at(position, bytes, sizeof bytes);
    if (got == 0) return {ArcWalkEnd::kEndOfFile, position};
    ArcHeader header;
    const bool marked = bytes[0] == kArcMarker;
    const bool decoded = marked && arc_decode_header(bytes, got, &header);
    if (!decoded && nameless >= 0) return {ArcWalkEnd::kEmptyName, nameless};
    if (!marked) return {ArcWalkEnd::kInvalidMarker, position};
    if (!decoded) return {ArcWalkEnd::kCutHeader, position};
    if (header.method == 0) return {ArcWalkEnd::kEndMarker, position};
    if (header.method > 9) return {ArcWalkEnd::kMethodAbove9, position};
    if (visit != nullptr && !visit(context, header, position)) {
      return {ArcWalkEnd::kStopped, position};
    }
    nameless = header.name[0] == '\0' ? position : -1;
    position += static_cast<int64_t>(header.header_size) + header.packed_size;
  }
  return {ArcWalkEnd::kEndOfFile, position};
}

size_t ArcMemorySource::read_at(int64_t offset, uint8_t* buf, size_t count) {
  if (offset < 0 || static_cast<uint64_t>(offset) >= size) return 0;
  size_t left = size - static_cast<size_t>(offset);
  size_t n = count < left ? count : left;
  std::memcpy(buf, data + offset, n);
  return n;
}

size_t ArcBlockSource::read_at(int64_t offset, uint8_t* buf, size_t count) {
  if (offset < 0 || offset >= length_) return 0;
  if (!in_block(offset, count) && !fill(offset)) return 0;
  size_t from = static_cast<size_t>(offset - block_start_);
  // A request may be cut at the end of the block, so a caller that wants more must go on from
  // where the bytes stopped, as arc_first_marker does.
  size_t n = block_size_ - from < count ? block_size_ - from : count;
  std::memcpy(buf, block_ + from, n);
  return n;
}

bool ArcBlockSource::in_block(int64_t offset, size_t count) const {
  int64_t block_end = block_start_ + static_cast<int64_t>(block_size_);
  if (offset < block_start_ || offset >= block_end) return false;
  // A read that runs past the block is served by a fresh block, unless the
  // block already ends at the end of the file.
  return offset + static_cast<int64_t>(count) <= block_end || block_end >= length_;
}

bool ArcBlockSource::fill(int64_t offset) {
  // Past a member too big for the block, the next header is read with
  // little around it: a whole block per header would copy 8 KiB for 29.
  const bool jumped = block_size_ != 0 && offset > block_start_ + static_cast<int64_t>(block_size_);
  const size_t want = jumped ? kJumpBlock : sizeof block_;
  // Emptied before the read, so that after a failure in_block finds nothing and old bytes are not
  // served for the new offset.
  block_size_ = 0;
  block_start_ = offset;
  long got = read_(handle_, offset, block_, want);
  if (got <= 0) return false;
  block_size_ = static_cast<size_t>(got);
  return true;
}
