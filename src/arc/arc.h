// The ARC member header and the header walk. Pure: bytes in, headers out.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kArcMarker = 0x1A;
constexpr size_t kArcHeaderSize = 29;     // methods 2 and up
constexpr size_t kArcOldHeaderSize = 25;  // method 1 has no unpacked length

struct ArcHeader {
  uint8_t marker;
  uint8_t method;
  char name[13];        // always terminated; at most 12 characters kept
  uint32_t packed_size;  // full 32-bit field
  uint16_t date;
  uint16_t time;
  uint16_t crc;
  uint32_t unpacked_size;  // the packed size for method 1
  size_t header_size;      // 25 or 29
};

// Random access to the archive's bytes. read_at returns the number of bytes
// actually read (0 at or past the end).
struct ArcSource {
  virtual ~ArcSource() = default;
  virtual int64_t length() = 0;
  virtual size_t read_at(int64_t offset, uint8_t* buf, size_t count) = 0;
};

// How far the first marker is looked for: past a self-extracting stub (a
// few tens of KiB), never through the whole of a large file that is no
// archive.
constexpr int64_t kArcMarkerSearchLimit = int64_t{1} << 20;

// Offset of the first 0x1A byte within the first kArcMarkerSearchLimit
// bytes, or the length when there is none there.
int64_t arc_first_marker(ArcSource* src);

// Does the source hold an archive whatever its name: the first marker
// followed by a member header (method 1 to 9, a name, a packed size within
// the file)?
bool arc_has_member_header(ArcSource* src);

// Decodes a header from the bytes at a header position (count of them
// available). Returns false when fewer bytes are there than the header of
// its method needs; the method byte alone decides an end marker.
bool arc_decode_header(const uint8_t* bytes, size_t count, ArcHeader* out);

// The CRC-16 that a header holds of its member's unpacked data (polynomial
// 0xA001, reflected, from 0), continued over more bytes.
uint16_t arc_crc16(uint16_t crc, const uint8_t* bytes, size_t count);

// How a walk ended.
enum class ArcWalkEnd {
  kEndOfFile,      // position reached the length
  kEndMarker,      // method 0
  kMethodAbove9,   // method above 9: the rest is ignored
  kEmptyName,      // a member with an empty name, and no header after it: the last one
  kInvalidMarker,  // a header position without 0x1A
  kCutHeader,      // a member header cut short by the end of the file
  kStopped,        // the visitor asked to stop
};

struct ArcWalkResult {
  ArcWalkEnd end;
  int64_t position;  // where the walk ended: for kInvalidMarker, the byte that is not 0x1A
};
// Walks the headers from the first marker. visit is called for every
// member header (methods 1 to 9) with its position; returning false stops
// the walk.
using ArcVisit = bool (*)(void* context, const ArcHeader& header, int64_t position);
ArcWalkResult arc_walk(ArcSource* src, ArcVisit visit, void* context);

// A source over an open file and the function that reads it at an offset
// (the bytes read, 0 at the end, -1 on an error), read in blocks: skipping a
// long stub before the first marker and stepping over small members cost
// one read per block instead of one per byte or header.
class ArcBlockSource : public ArcSource {
 public:
  using Read = long (*)(int handle, int64_t offset, void* buf, size_t count);
  ArcBlockSource(Read read, int handle, int64_t length) : read_(read), handle_(handle), length_(length) {}
  int64_t length() override { return length_; }
  size_t read_at(int64_t offset, uint8_t* buf, size_t count) override;

 private:
  static constexpr size_t kJumpBlock = 512;
  bool in_block(int64_t offset, size_t count) const;
  bool fill(int64_t offset);

  Read read_;
  int handle_;
  int64_t length_;
  uint8_t block_[8192];
  int64_t block_start_ = 0;
  size_t block_size_ = 0;
};

// A source over a memory buffer, for tests and the fuzzer.
struct ArcMemorySource : ArcSource {
  const uint8_t* data;
  size_t size;
  ArcMemorySource(const uint8_t* d, size_t n) : data(d), size(n) {}
  int64_t length() override { return static_cast<int64_t>(size); }
  size_t read_at(int64_t offset, uint8_t* buf, size_t count) override;
};
