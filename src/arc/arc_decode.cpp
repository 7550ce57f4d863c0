#include "arc/arc_decode.h"

#include <cstring>
#include <memory>

namespace {

constexpr uint8_t kRunMarker = 0x90;  // DLE of the run-length pass

// The member's packed bytes, read through the source in blocks and never
// past the header's packed size.
class PackedInput {
 public:
  PackedInput(ArcSource* src, int64_t start, int64_t count) : src_(src), position_(start), left_(count) {}

  int next() {
    if (at_ == size_ && !refill()) return -1;
    return buf_[at_++];
  }
  // Up to count bytes into out, fewer only where the data end.
  size_t take(uint8_t* out, size_t count) {
    size_t got = 0;
    while (got < count) {
      if (at_ == size_ && !refill()) break;
      size_t n = size_ - at_ < count - got ? size_ - at_ : count - got;
      std::memcpy(out + got, buf_ + at_, n);
      at_ += n;
      got += n;
    }
    return got;
  }
  // The source ended before the packed size did.
  bool cut() const { return cut_; }

 private:
  bool refill() {
    if (left_ <= 0) return false;
    size_t want = left_ < static_cast<int64_t>(sizeof buf_) ? static_cast<size_t>(left_) : sizeof buf_;
    size_t got = src_->read_at(position_, buf_, want);
    if (got == 0) {
      cut_ = true;
      left_ = 0;
      return false;
    }
    position_ += static_cast<int64_t>(got);
    left_ -= static_cast<int64_t>(got);
    at_ = 0;
    size_ = got;
    return true;
  }

  ArcSource* src_;
  int64_t position_;
  int64_t left_;
  bool cut_ = false;
  size_t at_ = 0;
  size_t size_ = 0;
  uint8_t buf_[16384];
};

// The unpacked bytes: counted against the header's length, CRC-checked and
// handed to the sink a block at a time. put returns false once the output
// is full or the sink stopped, and the decoders end there.
class Output {
 public:
  Output(uint32_t limit, ArcSink sink, void* context) : limit_(limit), sink_(sink), context_(context) {
    set_end();
  }

  [[gnu::always_inline]] bool put(uint8_t b) {
    if (p_ == end_ && !make_room()) return false;
    *p_++ = b;
    return true;
  }

  // The run-length pass: DLE n repeats the last byte to n copies in all,
  // DLE 0 is a DLE itself (which does not become the byte to repeat).
  [[gnu::always_inline]] bool put_unrun(uint8_t c) {
    if (!in_run_) {
      if (c == kRunMarker) {
        in_run_ = true;
        return true;
      }
      last_ = c;
      return put(c);
    }
    in_run_ = false;
    if (c == 0) return put(kRunMarker);
    return repeat(c - 1);
  }

  // Many bytes at once, as put and put_unrun would take them one by one.
  bool put_span(const uint8_t* bytes, size_t count) {
    while (count > 0) {
      if (p_ == end_ && !make_room()) return false;
      size_t n = static_cast<size_t>(end_ - p_) < count ? static_cast<size_t>(end_ - p_) : count;
      std::memcpy(p_, bytes, n);
      p_ += n;
      bytes += n;
      count -= n;
    }
    return true;
  }

  bool put_unrun_span(const uint8_t* bytes, size_t count) {
    const uint8_t* end = bytes + count;
    while (bytes < end) {
      if (in_run_) {
        if (!put_unrun(*bytes++)) return false;
        continue;
      }
      const void* hit = std::memchr(bytes, kRunMarker, static_cast<size_t>(end - bytes));
      const uint8_t* stop = hit != nullptr ? static_cast<const uint8_t*>(hit) : end;
      if (stop > bytes) {
        last_ = stop[-1];
        if (!put_span(bytes, static_cast<size_t>(stop - bytes))) return false;
      }
      if (stop < end) in_run_ = true;
      bytes = stop + (stop < end ? 1 : 0);
    }
    return true;
  }

  bool flush() {
    const size_t size = static_cast<size_t>(p_ - buf_);
    crc_ = arc_crc16(crc_, buf_, size);
    flushed_ += size;
    p_ = buf_;
    set_end();
    if (sink_ != nullptr && size > 0 && !sink_(context_, buf_, size)) stopped_ = true;
    return !stopped_;
  }

  uint32_t written() const { return static_cast<uint32_t>(flushed_ + static_cast<uint32_t>(p_ - buf_)); }
  uint16_t crc() const { return crc_; }
  bool overflow() const { return overflow_; }
  bool stopped() const { return stopped_; }

 private:
  void set_end() {
    const uint32_t left = limit_ - flushed_;
    end_ = buf_ + (left < sizeof buf_ ? left : sizeof buf_);
  }

  // At the end of the block: the header's length is reached, or the block
  // goes to the sink.
  [[gnu::noinline]] bool make_room() {
    if (flushed_ + static_cast<uint32_t>(p_ - buf_) == limit_) {
      overflow_ = true;
      return false;
    }
    return flush();
  }

  [[gnu::noinline]] bool repeat(int count) {
    while (count > 0) {
      if (p_ == end_ && !make_room()) return false;
      int n = end_ - p_ < count ? static_cast<int>(end_ - p_) : count;
      std::memset(p_, last_, static_cast<size_t>(n));
      p_ += n;
      count -= n;
    }
    return true;
  }

  uint32_t limit_;
  ArcSink sink_;
  void* context_;
  uint32_t flushed_ = 0;
  uint16_t crc_ = 0;
  bool overflow_ = false;
  bool stopped_ = false;
  bool in_run_ = false;
  uint8_t last_ = 0;
  uint8_t buf_[16384];
  uint8_t* p_ = buf_;
  uint8_t* end_ = buf_;
};

// How a method's decoding ended: the data ran out (or the stream said its
// end), the data broke the method's rules, or the output took no more.
enum class Ended { kData, kBadData, kOutputFull };

template <bool kUnrun>
bool emit(Output& out, uint8_t b) {
  return kUnrun ? out.put_unrun(b) : out.put(b);
}

// ------------------------------------------------------------ stored, packed

template <bool kUnrun>
Ended copy(PackedInput& in, Output& out) {
  for (int c = in.next(); c >= 0; c = in.next()) {
    if (!emit<kUnrun>(out, static_cast<uint8_t>(c))) return Ended::kOutputFull;
  }
  return Ended::kData;
}

// ------------------------------------------------------------ squeezed

// A Huffman tree of at most 256 nodes; a negative child is a leaf of value
// -(child + 1), and value 256 ends the data.
Ended unsqueeze(PackedInput& in, Output& out) {
  constexpr int kMaxNodes = 256;
  constexpr int kEndOfData = 256;
  int lo = in.next();
  int hi = in.next();
  if (hi < 0) return Ended::kData;
  int nodes = static_cast<int16_t>(lo | hi << 8);
  if (nodes < 0 || nodes > kMaxNodes) return Ended::kBadData;
  int16_t child[kMaxNodes][2];
  // An empty tree is the end of the data at once.
  child[0][0] = child[0][1] = -(kEndOfData + 1);
  for (int i = 0; i < nodes; ++i) {
    for (int side = 0; side < 2; ++side) {
      int a = in.next();
      int b = in.next();
      if (b < 0) return Ended::kData;
      int value = static_cast<int16_t>(a | b << 8);
      // A node index must name a node of the tree, a leaf a value: no step
      // then reads outside the table, and each step costs one input bit, so
      // a tree with a loop ends with the data.
      if (value >= nodes || value < -(kEndOfData + 1)) return Ended::kBadData;
      child[i][side] = static_cast<int16_t>(value);
    }
  }
  // The first eight bits of a code at once: where they lead from the root,
  // a leaf after so many bits or a node after all eight.
  struct Step {
    int16_t to;
    uint8_t bits;
  };
  Step first[256];
  for (int b = 0; b < 256; ++b) {
    int node = 0;
    int used = 0;
    while (used < 8 && node >= 0) node = child[node][(b >> used++) & 1];
    first[b] = {static_cast<int16_t>(node), static_cast<uint8_t>(used)};
  }
  uint64_t acc = 0;  // bits not yet used, the next one lowest
  int have = 0;
  bool more = true;
  for (;;) {
    while (more && have <= 56) {
      int c = in.next();
      if (c < 0) {
        more = false;
        break;
      }
      acc |= static_cast<uint64_t>(c) << have;
      have += 8;
    }
    const Step& step = first[acc & 0xFF];
    if (step.bits > have) {
      // Fewer than eight bits are left: the last code one bit at a time.
      if (have == 0) return Ended::kData;
    }
    int node = step.to;
    int used = step.bits;
    if (used > have) {
      node = 0;
      used = 0;
    }
    acc >>= used;
    have -= used;
    while (node >= 0) {
      if (have == 0) {
        int c = more ? in.next() : -1;
        if (c < 0) return Ended::kData;
        acc = static_cast<uint64_t>(c);
        have = 8;
      }
      node = child[node][acc & 1];
      acc >>= 1;
      --have;
    }
    int value = -(node + 1);
    if (value == kEndOfData) return Ended::kData;
    if (!out.put_unrun(static_cast<uint8_t>(value))) return Ended::kOutputFull;
  }
}

// ------------------------------------------------------------ crunched, old style

// LZW with fixed 12-bit codes whose table slots are chosen by a hash of
// (prefix code, last byte). The table never resets; once full it stops
// growing.
class HashedLzw {
 public:
  explicit HashedLzw(bool new_hash) : new_hash_(new_hash) {
    std::memset(used_, 0, sizeof used_);
    std::memset(next_, 0, sizeof next_);
    for (int c = 0; c < 256; ++c) add(kNoPrefix, static_cast<uint8_t>(c));
  }

  template <bool kUnrun>
  Ended decode(PackedInput& in, Output& out) {
    int code = read_code(in);
    if (code < 0) return Ended::kData;
    if (!used_[code]) return Ended::kBadData;
    int old_code = code;
    uint8_t last = follower_[code];
    if (!emit<kUnrun>(out, last)) return Ended::kOutputFull;
    uint8_t stack[kTableSize + 1];
    for (int in_code = read_code(in); in_code >= 0; in_code = read_code(in)) {
      size_t depth = 0;
      code = in_code;
      // A code not yet in the table is the one about to be made: the
      // previous string and its own first byte.
      if (!used_[code]) {
        stack[depth++] = last;
        code = old_code;
      }
      while (prefix_[code] != kNoPrefix) {
        // Each entry's prefix was made before it, so a chain is at most the
        // table long; the bound keeps bad data from running on.
        if (depth == kTableSize) return Ended::kBadData;
        stack[depth++] = follower_[code];
        code = prefix_[code];
      }
      last = follower_[code];
      stack[depth++] = last;
      while (depth > 0) {
        if (!emit<kUnrun>(out, stack[--depth])) return Ended::kOutputFull;
      }
      if (entries_ < kTableSize) add(static_cast<uint16_t>(old_code), last);
      old_code = in_code;
    }
    return Ended::kData;
  }

 private:
  static constexpr int kTableSize = 4096;
  static constexpr uint16_t kNoPrefix = 0xFFFF;

  // Two codes in three bytes, high nibbles first.
  int read_code(PackedInput& in) {
    if (!half_) {
      int a = in.next();
      int b = in.next();
      if (b < 0) return -1;
      half_ = true;
      held_ = b & 0x0F;
      return (a << 4 | b >> 4) & 0x0FFF;
    }
    int c = in.next();
    half_ = false;
    if (c < 0) return -1;
    return (held_ << 8 | c) & 0x0FFF;
  }

  unsigned slot(uint16_t prefix, uint8_t c) {
    unsigned home;
    if (new_hash_) {
      home = ((static_cast<unsigned>(prefix) + c) * 15073u) & 0x0FFF;
    } else {
      // The middle 12 bits of the square, in the 16-bit sum of the original.
      uint32_t sum = ((static_cast<uint32_t>(prefix) + c) | 0x0800) & 0xFFFF;
      home = ((sum * sum) >> 6) & 0x0FFF;
    }
    if (!used_[home]) return home;
    // A taken slot: go to the end of its chain, then on from 101 further
    // for the first free one, and link it into the chain.
    unsigned end = home;
    for (int steps = 0; next_[end] != 0 && steps < kTableSize; ++steps) end = next_[end];
    unsigned free_slot = (end + 101) & 0x0FFF;
    while (used_[free_slot]) free_slot = (free_slot + 1) & 0x0FFF;
    next_[end] = static_cast<uint16_t>(free_slot);
    return free_slot;
  }

  void add(uint16_t prefix, uint8_t c) {
    unsigned s = slot(prefix, c);
    used_[s] = true;
    next_[s] = 0;
    prefix_[s] = prefix;
    follower_[s] = c;
    ++entries_;
  }

  bool new_hash_;
  int entries_ = 0;
  bool half_ = false;
  int held_ = 0;
  bool used_[kTableSize];
  uint16_t next_[kTableSize];
  uint16_t prefix_[kTableSize];
  uint8_t follower_[kTableSize];
};

// ------------------------------------------------------------ crunched, squashed

// LZW with codes growing from 9 bits to max_bits, 256 the code that clears
// the table. Codes come in groups of n_bits bytes (eight codes); a change
// of width or a clear throws away the rest of the group, as the encoder
// left it.
class DynamicLzw {
 public:
  explicit DynamicLzw(int max_bits) : max_bits_(max_bits), max_max_code_(1 << max_bits) {}

  template <bool kUnrun>
  Ended decode(PackedInput& in, Output& out) {
    for (int c = 0; c < 256; ++c) entry_[c] = {0, static_cast<uint8_t>(c), static_cast<uint8_t>(c), 1};
    int old_code = read_code(in);
    if (old_code < 0) return Ended::kData;
    if (old_code > 255) return Ended::kBadData;
    uint8_t last = static_cast<uint8_t>(old_code);
    // Strings gather in a block that goes out at once: the run-length pass
    // and the output's checks then cost little per byte. A code's string
    // was written before, where it began: the previous string and the
    // first byte after it. While that is still in the block it is copied
    // from there, else it is spelt out from its chain.
    size_t pending = 0;
    uint64_t base = 0;       // where the block starts in the LZW output
    uint64_t previous = 0;   // where the previous code's string starts
    pending_[pending++] = last;
    for (int code = read_code(in); code >= 0; code = read_code(in)) {
      if (code == kClear) {
        clear_ = true;
        free_ = kFirst - 1;
        code = read_code(in);
        if (code < 0) break;
        // A cleared table starts again from a byte.
        if (code > 255) return Ended::kBadData;
      }
      // Only the code about to be made may be unknown yet.
      if (code > free_) return Ended::kBadData;
      const int in_code = code;
      // The code about to be made is the previous string and its own
      // first byte.
      const bool unknown = code == free_;
      const size_t length = unknown ? entry_[old_code].length + 1u : entry_[code].length;
      if (pending + length > kBlock) {
        if (!send<kUnrun>(out, pending)) return Ended::kOutputFull;
        base += pending;
        pending = 0;
      }
      uint8_t* dst = pending_ + pending;
      const uint64_t here = base + pending;
      if (code < 256) {
        *dst = static_cast<uint8_t>(code);
      } else {
        const int from = unknown ? old_code : code;
        const size_t from_length = unknown ? length - 1 : length;
        const uint64_t from_at = unknown ? previous : at_[code];
        if (from_at >= base) {
          const uint8_t* src = pending_ + (from_at - base);
          if (from_length <= kShortString) {
            // Most strings are short: sixteen bytes at once, read before
            // written, the bytes past the string written over later.
            uint8_t chunk[kShortString];
            std::memcpy(chunk, src, kShortString);
            std::memcpy(dst, chunk, kShortString);
          } else {
            std::memcpy(dst, src, from_length);
          }
        } else if (!spell(from, dst, from_length)) {
          return Ended::kBadData;
        }
      }
      // Its first byte: the first of the string it goes on from.
      last = entry_[unknown ? old_code : code].first;
      if (unknown) dst[length - 1] = last;
      pending += length;
      if (free_ < max_max_code_) {
        const Entry& before = entry_[old_code];
        entry_[free_] = {static_cast<uint16_t>(old_code), last, before.first, static_cast<uint16_t>(before.length + 1)};
        at_[free_] = previous;
        ++free_;
      }
      previous = here;
      old_code = in_code;
    }
    return send<kUnrun>(out, pending) ? Ended::kData : Ended::kOutputFull;
  }

 private:
  static constexpr int kClear = 256;
  static constexpr int kFirst = 257;
  static constexpr int kInitBits = 9;
  static constexpr int kTable = 1 << 13;

  // The string of code from its chain, written from its end back into the
  // length bytes at dst; false when the chain does not end where its
  // length says (no LZW data does that).
  bool spell(int code, uint8_t* dst, size_t length) {
    uint8_t* p = dst + length - 1;
    while (code >= 256 && p > dst) {
      const Entry& e = entry_[code];
      *p-- = e.suffix;
      code = e.prefix;
    }
    if (code >= 256 || p != dst) return false;
    *p = static_cast<uint8_t>(code);
    return true;
  }

  template <bool kUnrun>
  bool send(Output& out, size_t count) {
    return kUnrun ? out.put_unrun_span(pending_, count) : out.put_span(pending_, count);
  }

  int read_code(PackedInput& in) {
    if ((clear_ || offset_ >= size_ || free_ > max_code_) && !next_group(in)) return -1;
    const uint8_t* p = group_ + (offset_ >> 3);
    uint32_t window = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    int code = static_cast<int>((window >> (offset_ & 7)) & ((1u << n_bits_) - 1));
    offset_ += n_bits_;
    return code;
  }

  [[gnu::noinline]] bool next_group(PackedInput& in) {
    if (free_ > max_code_) {
      ++n_bits_;
      max_code_ = n_bits_ == max_bits_ ? max_max_code_ : (1 << n_bits_) - 1;
    }
    if (clear_) {
      n_bits_ = kInitBits;
      max_code_ = (1 << n_bits_) - 1;
      clear_ = false;
    }
    const int got = static_cast<int>(in.take(group_, static_cast<size_t>(n_bits_)));
    std::memset(group_ + got, 0, sizeof group_ - static_cast<size_t>(got));
    offset_ = 0;
    // Only whole codes count: a short last group ends with its last one.
    size_ = got * 8 - (n_bits_ - 1);
    return offset_ < size_;
  }

  int max_bits_;
  int max_max_code_;
  int n_bits_ = kInitBits;
  int max_code_ = (1 << kInitBits) - 1;
  int free_ = kFirst;
  bool clear_ = false;
  int offset_ = 0;
  int size_ = 0;
  uint8_t group_[16];
  // One load a step of a chain: the code before, the last byte, the first
  // byte, the length.
  struct Entry {
    uint16_t prefix;
    uint8_t suffix;
    uint8_t first;
    uint16_t length;
  };
  Entry entry_[kTable];
  uint64_t at_[kTable];  // where each code's string begins in the LZW output
  static constexpr size_t kBlock = 1 << 16;
  static constexpr size_t kShortString = 16;
  uint8_t pending_[kBlock + kShortString];
};

Ended decode_method(uint8_t method, PackedInput& in, Output& out) {
  switch (method) {
    case 1:
    case 2:
      return copy<false>(in, out);
    case 3:
      return copy<true>(in, out);
    case 4:
      return unsqueeze(in, out);
    case 5:
    case 6:
    case 7: {
      auto lzw = std::make_unique<HashedLzw>(method == 7);
      return method == 5 ? lzw->decode<false>(in, out) : lzw->decode<true>(in, out);
    }
    case 8: {
      // The first byte is the widest code; arc writes 12 and reads no other.
      int bits = in.next();
      if (bits < 0) return Ended::kData;
      if (bits != 12) return Ended::kBadData;
      return std::make_unique<DynamicLzw>(12)->decode<true>(in, out);
    }
    default: {
      return std::make_unique<DynamicLzw>(13)->decode<false>(in, out);
    }
  }
}

}  // namespace

ArcMemberResult arc_decode_member(ArcSource* src, const ArcHeader& header, int64_t position, ArcSink sink,
                                  void* context) {
  if (header.method < 1 || header.method > 9) return {ArcMemberStatus::kNotSupported, 0, 0};
  const int64_t start = position + static_cast<int64_t>(header.header_size);
  PackedInput in(src, start, header.packed_size);
  Output out(header.unpacked_size, sink, context);
  Ended ended = decode_method(header.method, in, out);
  if (!out.stopped()) out.flush();
  ArcMemberStatus status;
  if (out.stopped()) {
    status = ArcMemberStatus::kStopped;
  } else if (in.cut() || start + static_cast<int64_t>(header.packed_size) > src->length()) {
    status = ArcMemberStatus::kCutShort;
  } else if (ended == Ended::kBadData) {
    status = ArcMemberStatus::kBadData;
  } else if (out.overflow() || out.written() != header.unpacked_size) {
    status = ArcMemberStatus::kBadLength;
  } else if (out.crc() != header.crc) {
    status = ArcMemberStatus::kBadCrc;
  } else {
    status = ArcMemberStatus::kWhole;
  }
  return {status, out.written(), out.crc()};
}

const char* arc_member_status_text(ArcMemberStatus status) {
  switch (status) {
    case ArcMemberStatus::kWhole: return "is whole";
    case ArcMemberStatus::kBadCrc: return "fails its CRC";
    case ArcMemberStatus::kBadLength: return "unpacks to the wrong length";
    case ArcMemberStatus::kBadData: return "cannot be unpacked (damaged, or encrypted)";
    case ArcMemberStatus::kCutShort: return "is cut short";
    case ArcMemberStatus::kNotSupported: return "uses a method that is not supported";
    case ArcMemberStatus::kStopped: return "was not tested to the end";
  }
  return "";
}
