/*
 * Tests the ARC header decoder, the member walk, the marker search, the CRC and the block-wise
 * reader, first on archives built in memory, then on files made by the arc program and on a
 * corpus. member and cat build the bytes, walk_bytes runs arc_walk over them, and collect records
 * each header with its position, so that tests compare plain lists. For real archives our_list and
 * nomarch_list bring both readers to the same Listed rows. The block reader tests share global
 * counters, so a test fills the file itself and resets the read count before relying on it.
 */
#include "arc/arc.h"
#include "arc/arc_test_support.h"
#include "support/corpus.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Seen {
  ArcHeader header;
  int64_t position;
};

// Visitor for arc_walk; context must point to a vector of Seen. The header is copied, so entries
// stay valid after the callback returns, and the constant true lets the walk run to its own end.
bool collect(void* context, const ArcHeader& header, int64_t position) {
  static_cast<std::vector<Seen>*>(context)->push_back({header, position});
  return true;
}

struct Walk {
  ArcWalkResult result;
  std::vector<Seen> seen;
};

// Since collect refuses no member, result.end here tells how the bytes themselves ended the walk.
Walk walk_bytes(const std::vector<uint8_t>& bytes) {
  Walk w;
  ArcMemorySource src(bytes.data(), bytes.size());
  w.result = arc_walk(&src, collect, &w.seen);
  return w;
}

// Appends the low n bytes of v, lowest first: 0x12C5 with n = 2 adds C5, then 12. n must not
// exceed 4, because shifting a 32-bit value by 32 or more is undefined.
void put_le(std::vector<uint8_t>* out, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One member as an archiver writes it: header, then packed bytes of data.
// name may hold 13 characters, then no NUL is stored.
std::vector<uint8_t> member(uint8_t method, const char* name, uint32_t packed,
                            uint32_t unpacked = 0, bool with_data = true) {
  // The offsets are: marker 0, method 1, name 2 to 14, packed size 15 to 18, date 19, time 21, CRC
  // 23, unpacked size 25 to 28. That makes 29 bytes, or 25 for method 1, which has no unpacked
  // size.
  std::vector<uint8_t> b;
  b.push_back(0x1A);
  b.push_back(method);
  const size_t length = std::strlen(name);
  // The name field has a fixed width of 13 bytes; a shorter name is filled up with zeros, so the
  // fields after it keep their offsets.
  for (size_t i = 0; i < 13; ++i) b.push_back(i < length ? static_cast<uint8_t>(name[i]) : 0);
  put_le(&b, packed, 4);
  put_le(&b, 0x12C5, 2);  // 5 Jun 1989
  put_le(&b, 0x6432, 2);  // 12:33:36
  // A fixed CRC that is not computed from the data, so these members suit tests of headers and
  // stepping, not of unpacking.
  put_le(&b, 0xBEEF, 2);
  if (method != 1) put_le(&b, unpacked, 4);
  // Without data the header still claims packed bytes, which lets a test describe a cut or huge
  // member at little cost.
  if (with_data) b.insert(b.end(), packed, 'd');
  return b;
}

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// An end of archive is only a marker and method 0: two bytes, with no name or sizes after them.
const std::vector<uint8_t> kEnd = {0x1A, 0x00};

// The bytes of each size differ from one another, so a swapped or dropped byte would change the
// value read.
TEST(ArcDecodeHeader, ReadsEveryFieldOfAModernHeader) {
  std::vector<uint8_t> b = member(8, "README.DOC", 0x01020304, 0xA0B0C0D0, false);
  ArcHeader h;
  ASSERT_TRUE(arc_decode_header(b.data(), b.size(), &h));
  EXPECT_EQ(h.marker, 0x1A);
  EXPECT_EQ(h.method, 8);
  EXPECT_STREQ(h.name, "README.DOC");
  EXPECT_EQ(h.packed_size, 0x01020304u);  // all four bytes
  EXPECT_EQ(h.unpacked_size, 0xA0B0C0D0u);
  EXPECT_EQ(h.date, 0x12C5);
  EXPECT_EQ(h.time, 0x6432);
  EXPECT_EQ(h.crc, 0xBEEF);
  EXPECT_EQ(h.header_size, kArcHeaderSize);
}

// The short header stores one size only, so the decoder must report the packed size, 300, as the
// unpacked size too. One byte less than the 25 must fail.
TEST(ArcDecodeHeader, MethodOneIsShortAndStored) {
  std::vector<uint8_t> b = member(1, "OLD.TXT", 300, 0, false);
  ASSERT_EQ(b.size(), kArcOldHeaderSize);
  ArcHeader h;
  ASSERT_TRUE(arc_decode_header(b.data(), b.size(), &h));
  EXPECT_EQ(h.header_size, kArcOldHeaderSize);
  EXPECT_EQ(h.unpacked_size, 300u);
  EXPECT_FALSE(arc_decode_header(b.data(), b.size() - 1, &h));
}

// 28 bytes are one short of the 29 that method 2 needs. For method 0 and for methods above 9 the
// marker and method byte are enough, since the walk ends there and needs no other field.
TEST(ArcDecodeHeader, NeedsTheWholeHeaderOfItsMethodButNotForAnEnd) {
  std::vector<uint8_t> b = member(2, "A", 1, 1, false);
  ArcHeader h;
  EXPECT_FALSE(arc_decode_header(b.data(), 28, &h));
  EXPECT_FALSE(arc_decode_header(b.data(), 1, &h));
  ASSERT_TRUE(arc_decode_header(kEnd.data(), kEnd.size(), &h));
  EXPECT_EQ(h.method, 0);
  const uint8_t above[] = {0x1A, 0x0A};
  ASSERT_TRUE(arc_decode_header(above, 2, &h));
  EXPECT_EQ(h.method, 10);
}

TEST(ArcDecodeHeader, NamesAreCutToTwelveBytes) {
  struct Case {
    const char* field;  // up to 13 bytes stored
    const char* name;
  } cases[] = {
      {"ABCDEFGHIJKLM", "ABCDEFGHIJKL"},  // no NUL at all
      {"ABCDEFGH.TXT", "ABCDEFGH.TXT"},   // NUL in the 13th byte
      {"", ""},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = member(2, c.field, 0, 0, false);
    ArcHeader h;
    ASSERT_TRUE(arc_decode_header(b.data(), b.size(), &h));
    EXPECT_STREQ(h.name, c.name) << c.field;
  }
  // Junk after the NUL is not part of the name.
  std::vector<uint8_t> b = member(2, "A.B", 0, 0, false);
  // The name starts at offset 2, so "A.B" fills 2 to 4, its NUL is at 5, and offset 6 is the first
  // byte behind it.
  b[6] = 'Z';
  ArcHeader h;
  ASSERT_TRUE(arc_decode_header(b.data(), b.size(), &h));
  EXPECT_STREQ(h.name, "A.B");
}

struct WalkCase {
  const char* label;
  std::vector<uint8_t> bytes;
  ArcWalkEnd end;
  std::vector<std::string> names;
  // The position the walk must report: that of the header or end marker it stopped at, or, when it
  // ran off the end, the place where the next header would have been.
  int64_t end_position;
};

TEST(ArcCrc16, IsTheCrcOfArcHeadersAndContinues) {
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(arc_crc16(0, check, sizeof check), 0xBB3D);
  // The CRC of the first 4 bytes is the start value for the other 5, so data may be fed in pieces
  // and give the same result as in one call.
  EXPECT_EQ(arc_crc16(arc_crc16(0, check, 4), check + 4, 5), 0xBB3D);
  EXPECT_EQ(arc_crc16(0, check, 0), 0);
}

// Each case pairs an ending with its position. A member takes 29 bytes of header (25 for method 1)
// plus its packed data, so "ONE.TXT" with 5 bytes ends at 34 and "TWO.TXT" with 7 more ends at 70.
// In the last case the position, 1063, lies beyond the 63 bytes present, because the walk steps by
// the claimed size.
TEST(ArcWalk, EndsAsTheArchiveSays) {
  const auto one = member(2, "ONE.TXT", 5, 5);      // 34 bytes
  const auto two = member(3, "TWO.TXT", 7, 20);     // 36 bytes
  const auto old = member(1, "OLD.TXT", 10);        // 35 bytes
  const auto tail = member(6, "SIX.C", 3, 9);       // 32 bytes
  const std::vector<uint8_t> stub(100, 'M');
  WalkCase cases[] = {
      {"empty file", {}, ArcWalkEnd::kEndOfFile, {}, 0},
      {"no marker at all", std::vector<uint8_t>(500, 'x'), ArcWalkEnd::kEndOfFile, {}, 500},
      {"only the end marker", kEnd, ArcWalkEnd::kEndMarker, {}, 0},
      {"two members and the end", cat({one, two, kEnd}), ArcWalkEnd::kEndMarker,
       {"ONE.TXT", "TWO.TXT"}, 70},
      {"end marker followed by junk", cat({one, kEnd, {'j', 'u', 'n', 'k'}}),
       ArcWalkEnd::kEndMarker, {"ONE.TXT"}, 34},
      {"no end marker", cat({one, two}), ArcWalkEnd::kEndOfFile, {"ONE.TXT", "TWO.TXT"}, 70},
      {"stub before the first marker", cat({stub, one, kEnd}), ArcWalkEnd::kEndMarker,
       {"ONE.TXT"}, 134},
      {"method 1 steps by 25", cat({old, tail, kEnd}), ArcWalkEnd::kEndMarker,
       {"OLD.TXT", "SIX.C"}, 67},
      {"method 10 ends the walk", cat({one, member(10, "PAK.10", 4, 4), one}),
       ArcWalkEnd::kMethodAbove9, {"ONE.TXT"}, 34},
      {"a member without a name hides none after it", cat({one, member(2, "", 2, 2), two, kEnd}),
       ArcWalkEnd::kEndMarker, {"ONE.TXT", "", "TWO.TXT"}, 34 + 31 + 36},
      {"nameless member followed by no header is the last", cat({one, member(2, "", 2, 2), {'j', 'u', 'n', 'k'}}),
       ArcWalkEnd::kEmptyName, {"ONE.TXT", ""}, 34},
      {"nameless member cut by the end is the last", cat({one, member(2, "", 2, 2), {0x1A}}),
       ArcWalkEnd::kEmptyName, {"ONE.TXT", ""}, 34},
      {"invalid marker after a member", cat({one, {0x00, 0x02, 'x'}}),
       ArcWalkEnd::kInvalidMarker, {"ONE.TXT"}, 34},
      {"header cut by the end", cat({one, std::vector<uint8_t>(two.begin(), two.begin() + 20)}),
       ArcWalkEnd::kCutHeader, {"ONE.TXT"}, 34},
      {"lone marker at the end", cat({one, {0x1A}}), ArcWalkEnd::kCutHeader, {"ONE.TXT"}, 34},
      {"data cut by the end", cat({one, member(2, "BIG", 1000, 1000, false)}),
       ArcWalkEnd::kEndOfFile, {"ONE.TXT", "BIG"}, 34 + 29 + 1000},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.label);
    Walk w = walk_bytes(c.bytes);
    EXPECT_EQ(w.result.end, c.end);
    EXPECT_EQ(w.result.position, c.end_position);
    std::vector<std::string> names;
    for (const Seen& s : w.seen) names.push_back(s.header.name);
    EXPECT_EQ(names, c.names);
  }
}

// The expected positions are 7, 35 and 68. The seven zero bytes in front are a stub without a
// marker, and the first member has the short header, so both header sizes take part in the sum.
TEST(ArcWalk, VisitsEachMemberAtItsHeaderPosition) {
  Walk w = walk_bytes(cat({std::vector<uint8_t>(7, 0), member(1, "A", 3),
                           member(8, "B", 4, 40), member(9, "C", 5, 50), kEnd}));
  ASSERT_EQ(w.seen.size(), 3u);
  EXPECT_EQ(w.seen[0].position, 7);
  EXPECT_EQ(w.seen[1].position, 7 + 25 + 3);
  EXPECT_EQ(w.seen[2].position, 7 + 25 + 3 + 29 + 4);
  EXPECT_EQ(w.seen[2].header.method, 9);
  EXPECT_EQ(w.seen[2].header.unpacked_size, 50u);
}

TEST(ArcWalk, StopsWhenTheVisitorSays) {
  std::vector<uint8_t> bytes = cat({member(2, "A", 1, 1), member(2, "B", 1, 1), kEnd});
  ArcMemorySource src(bytes.data(), bytes.size());
  int calls = 0;
  // The first call raises the count to 1, and 1 < 1 is false, so the visitor refuses the first
  // member. The reported position is then that member's header, 0, not the one after it.
  ArcWalkResult r = arc_walk(
      &src, [](void* c, const ArcHeader&, int64_t) { return ++*static_cast<int*>(c) < 1; },
      &calls);
  EXPECT_EQ(r.end, ArcWalkEnd::kStopped);
  EXPECT_EQ(r.position, 0);
  EXPECT_EQ(calls, 1);
}

TEST(ArcWalk, SizesOfSixteenMebibytesAndMoreUseTheFourthByte) {
  // The value is 0x01100003. Were the top byte, at offset 18, dropped, the size would read as
  // 0x100003 and the walk would look for "AFTER" in the middle of the data.
  const uint32_t big = (17u << 20) + 3;  // needs byte 18
  std::vector<uint8_t> bytes = cat({member(2, "HUGE.DAT", big, big), member(2, "AFTER", 1, 1), kEnd});
  Walk w = walk_bytes(bytes);
  EXPECT_EQ(w.result.end, ArcWalkEnd::kEndMarker);
  ASSERT_EQ(w.seen.size(), 2u);
  EXPECT_EQ(w.seen[0].header.packed_size, big);
  EXPECT_EQ(w.seen[1].position, 29 + static_cast<int64_t>(big));
}

TEST(ArcWalk, SizesNearFourGibibytesDoNotWrapThePosition) {
  // A header claims 0xFFFFFFF0 bytes; the walk must step past the end, not back.
  std::vector<uint8_t> bytes = cat({member(2, "A", 0xFFFFFFF0u, 1, false), kEnd});
  // In 32-bit arithmetic 29 + 0xFFFFFFF0 wraps to 13, a place inside the header already read, so
  // the position has to be computed in 64 bits.
  Walk w = walk_bytes(bytes);
  EXPECT_EQ(w.result.end, ArcWalkEnd::kEndOfFile);
  EXPECT_EQ(w.result.position, 29 + int64_t{0xFFFFFFF0});
}

// Counts the reads, to see that the marker search reads in chunks.
struct CountingSource : ArcMemorySource {
  int reads = 0;
  using ArcMemorySource::ArcMemorySource;
  // Counts calls, not bytes, and passes each one on unchanged.
  size_t read_at(int64_t offset, uint8_t* buf, size_t count) override {
    ++reads;
    return ArcMemorySource::read_at(offset, buf, count);
  }
};

TEST(ArcFirstMarker, SkipsALongStubInFewReads) {
  std::vector<uint8_t> bytes = cat({std::vector<uint8_t>(20 * 1024, 'S'), member(2, "A", 1, 1), kEnd});
  CountingSource src(bytes.data(), bytes.size());
  EXPECT_EQ(arc_first_marker(&src), 20 * 1024);
  // The stub has 20,480 bytes, so staying below 20 reads needs chunks of more than 1,024 bytes on
  // average; a search byte by byte would fail here.
  EXPECT_LT(src.reads, 20);

  std::vector<uint8_t> none(20 * 1024 + 7, 'S');
  CountingSource empty(none.data(), none.size());
  // A search that finds nothing returns the length of the source, which callers compare against
  // instead of a negative value.
  EXPECT_EQ(arc_first_marker(&empty), static_cast<int64_t>(none.size()));
  EXPECT_LT(empty.reads, 20);
}

// A file of 5 GiB of zeros, as a sparse file reads, that counts the bytes
// asked for.
struct ZeroSource : ArcSource {
  int64_t size;
  // Adds up over all calls and is not reset, so later checks on the same source must allow for
  // earlier reads.
  int64_t bytes_read = 0;
  explicit ZeroSource(int64_t n) : size(n) {}
  int64_t length() override { return size; }
  size_t read_at(int64_t offset, uint8_t* buf, size_t count) override {
    // Offsets outside the file give 0 bytes. This check also keeps size - offset positive in the
    // next step, where a read near the end is shortened.
    if (offset < 0 || offset >= size) return 0;
    size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size - offset));
    std::memset(buf, 0, n);
    bytes_read += static_cast<int64_t>(n);
    return n;
  }
};

TEST(ArcFirstMarker, AHugeFileWithoutAMarkerIsSearchedOnlyToTheLimit) {
  // The shift is done in 64 bits, since 5 GiB does not fit in 32. No memory of that size is
  // needed, as the zeros are made on request.
  ZeroSource big(int64_t{5} << 30);
  EXPECT_EQ(arc_first_marker(&big), big.size);
  EXPECT_LE(big.bytes_read, kArcMarkerSearchLimit);
  EXPECT_FALSE(arc_has_member_header(&big));
  // The counter still holds the bytes of the first search, so two searches may reach twice the
  // limit together.
  EXPECT_LE(big.bytes_read, 2 * kArcMarkerSearchLimit);

  // The null visitor is possible because a source without a marker has no member to hand over.
  ArcWalkResult r = arc_walk(&big, nullptr, nullptr);
  EXPECT_EQ(r.end, ArcWalkEnd::kEndOfFile);

  // A marker just inside the limit is found; one just past it is not.
  for (int64_t stub : {kArcMarkerSearchLimit - 1, kArcMarkerSearchLimit}) {
    // With the stub one byte below the limit the marker sits at offset limit - 1, the last one
    // searched. With one byte more it sits at the limit itself, and the search reports the length
    // of the source.
    std::vector<uint8_t> bytes = cat({std::vector<uint8_t>(static_cast<size_t>(stub), 'S'), member(2, "A", 1, 1), kEnd});
    ArcMemorySource src(bytes.data(), bytes.size());
    bool inside = stub < kArcMarkerSearchLimit;
    EXPECT_EQ(arc_first_marker(&src), inside ? stub : static_cast<int64_t>(bytes.size())) << stub;
    EXPECT_EQ(arc_has_member_header(&src), inside) << stub;
  }
}

// To count as an archive, the first marker must begin a header with a method from 1 to 9, a name,
// and data that fits in the file. Each false case breaks one of these or has no marker.
TEST(ArcHasMemberHeader, TellsArchivesFromOtherFilesWhateverTheName) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool archive;
  };
  // The first 0x1A is followed by another, which read as a method is 26 and so above 9.
  std::vector<uint8_t> cpm_text = {'H', 'i', '\r', '\n', 0x1A, 0x1A, 0x1A, 0x1A};
  // The header is whole but claims 100 packed bytes, and the source ends right after it.
  std::vector<uint8_t> cut = member(8, "A.TXT", 100, 200, false);
  std::vector<uint8_t> unnamed = member(2, "", 1, 1);
  const Case cases[] = {
      {"stored member", cat({member(2, "A.TXT", 3, 3), kEnd}), true},
      {"old header", cat({member(1, "A.TXT", 3), kEnd}), true},
      {"behind a stub", cat({std::vector<uint8_t>(4000, 'M'), member(9, "B", 1, 1), kEnd}), true},
      {"empty archive", kEnd, false},
      {"CP/M text padded with ^Z", cpm_text, false},
      {"method above 9", cat({member(10, "A.TXT", 1, 1), kEnd}), false},
      {"member without a name", unnamed, false},
      {"packed size past the end", cut, false},
      {"no marker", std::vector<uint8_t>(100, 'x'), false},
      {"empty file", {}, false},
  };
  for (const Case& c : cases) {
    ArcMemorySource src(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(arc_has_member_header(&src), c.archive) << c.what;
  }
}

// ------------------------------------------------------------ real archives

// Runs a program with arguments in a folder; returns its standard output.
struct Listed {
  // One row of a listing in the shape shared by nomarch's output and our walk, so that whole lists
  // can be compared with ==.
  std::string name;
  int method;
  uint32_t packed;
  uint32_t unpacked;
  bool operator==(const Listed&) const = default;
};

// Lets googletest print differing rows as {name mN packed/unpacked} instead of raw bytes when a
// comparison fails.
std::ostream& operator<<(std::ostream& os, const Listed& l) {
  return os << "{" << l.name << " m" << l.method << " " << l.packed << "/" << l.unpacked << "}";
}

// nomarch -lvU lines: name, a tab, "N (Kind)", a tab, packed, unpacked, ...
std::vector<Listed> nomarch_list(const std::string& path, int* status) {
  std::vector<Listed> rows;
  std::istringstream in(run("", {"nomarch", "-lvU", path}, status));
  std::string line;
  while (std::getline(in, line)) {
    size_t tab1 = line.find('\t');
    // Without a first tab, npos + 1 wraps to 0 and the search starts over at the front; it finds
    // no tab there either, and the line is skipped below as not being a row.
    size_t tab2 = line.find('\t', tab1 + 1);
    if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
    Listed l;
    l.name = line.substr(0, tab1);
    while (!l.name.empty() && l.name.back() == ' ') l.name.pop_back();
    // atoi stops at the first character that is no digit, so "8 (Crunched)" gives 8.
    l.method = std::atoi(line.c_str() + tab1 + 1);
    unsigned long packed = 0, unpacked = 0;
    std::sscanf(line.c_str() + tab2 + 1, "%lu %lu", &packed, &unpacked);
    l.packed = static_cast<uint32_t>(packed);
    l.unpacked = static_cast<uint32_t>(unpacked);
    rows.push_back(l);
  }
  return rows;
}

// Gives the rows in the order of the walk. end is optional and receives the reason the walk ended.
std::vector<Listed> our_list(const std::vector<uint8_t>& bytes, ArcWalkEnd* end = nullptr) {
  Walk w = walk_bytes(bytes);
  if (end != nullptr) *end = w.result.end;
  std::vector<Listed> rows;
  for (const Seen& s : w.seen) {
    rows.push_back({s.header.name, s.header.method, s.header.packed_size, s.header.unpacked_size});
  }
  return rows;
}

class ArcMadeArchives : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run("", {"sh", "-c", "command -v arc && command -v nomarch"}).empty()) {
      GTEST_SKIP() << "arc and nomarch are needed";
    }
    dir = make_test_folder("mivo-arc-");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { remove_test_folder(dir); }

 public:
  // Binary mode keeps the bytes as given. This and dir are public because write_method_inputs is a
  // free function and works through a pointer to the fixture.
  void write(const std::string& name, const std::string& content) {
    std::ofstream(dir + "/" + name, std::ios::binary) << content;
  }
  std::string dir;
};

// Inputs for which arc chooses each of its methods.
void write_method_inputs(ArcMadeArchives* t, std::string* words) {
  t->write("tiny.txt", "abc");                          // stored
  t->write("runs.txt", "xy" + std::string(20, 'A') + "z");  // packed
  std::string skew;                                     // squeezed
  // A fixed seed with unsigned arithmetic, which wraps in a defined way, gives the same bytes on
  // every run, and so the same choice of method by arc.
  uint32_t seed = 7;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 1103515245u + 12345u;
    uint32_t r = (seed >> 16) % 16;
    // Of the 16 values of r, the six from 0 to 5 become byte 0 and those from 6 to 15 become 1 to
    // 10. Zero is thus far more common than any other byte, but long runs stay rare.
    skew.push_back(static_cast<char>(r < 6 ? 0 : r - 5));
  }
  t->write("skew.bin", skew);
  const char* vocab[] = {"the ", "archive ", "member ", "shell ", "drive ", "folder ", "key ", "list "};
  for (int i = 0; i < 3000; ++i) {                      // crunched
    seed = seed * 1103515245u + 12345u;
    *words += vocab[(seed >> 16) % 8];
  }
  t->write("text.txt", *words);
}

TEST_F(ArcMadeArchives, EveryMethodArcWritesIsReadAsNomarchReadsIt) {
  std::string words;
  write_method_inputs(this, &words);
  // Sets a known file time before arc packs the files, since the date and time in the headers are
  // checked at the end.
  run(dir, {"touch", "-d", "1989-06-15 12:34:56", "tiny.txt", "runs.txt", "skew.bin", "text.txt"});
  run(dir, {"arc", "a", "mixed.arc", "tiny.txt", "runs.txt", "skew.bin", "text.txt"});
  run(dir, {"arc", "aq", "squash.arc", "text.txt"});

  ArcWalkEnd end;
  std::vector<Listed> mixed = our_list(read_bytes(dir + "/mixed.arc"), &end);
  EXPECT_EQ(end, ArcWalkEnd::kEndMarker);
  int status = 0;
  EXPECT_EQ(mixed, nomarch_list(dir + "/mixed.arc", &status));
  EXPECT_EQ(status, 0);
  // arc keeps its members sorted by name.
  std::vector<std::pair<std::string, int>> methods;
  for (const Listed& l : mixed) methods.push_back({l.name, l.method});
  EXPECT_EQ(methods, (std::vector<std::pair<std::string, int>>{
                         {"runs.txt", 3}, {"skew.bin", 4}, {"text.txt", 8}, {"tiny.txt", 2}}));
  // Index 2 is text.txt in the sorted list checked just above, and words holds exactly what was
  // written to that file.
  EXPECT_EQ(mixed[2].unpacked, words.size());

  std::vector<Listed> squash = our_list(read_bytes(dir + "/squash.arc"), &end);
  EXPECT_EQ(end, ArcWalkEnd::kEndMarker);
  EXPECT_EQ(squash, nomarch_list(dir + "/squash.arc", &status));
  ASSERT_EQ(squash.size(), 1u);
  EXPECT_EQ(squash[0].method, 9);

  // The member's date and time are the file's local time in DOS form.
  Walk w = walk_bytes(read_bytes(dir + "/mixed.arc"));
  ASSERT_FALSE(w.seen.empty());
  // DOS dates count years from 1980, so 1989 is 9 in the bits from 9 up, the month sits in bits 5
  // to 8 and the day in bits 0 to 4.
  EXPECT_EQ(w.seen[0].header.date, (9 << 9) | (6 << 5) | 15);
  // DOS times hold seconds in steps of two, so 56 is stored as 28.
  EXPECT_EQ(w.seen[0].header.time, (12 << 11) | (34 << 5) | 28);
}

// ------------------------------------------------------------ the corpus

std::vector<std::vector<std::string>> read_manifest(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::istringstream fields(line);
    std::string col;
    while (std::getline(fields, col, '\t')) cols.push_back(col);
    // The caller reads columns 0, 3 and 5 by index, so shorter rows must not get through.
    if (cols.size() >= 6) rows.push_back(cols);
  }
  return rows;
}

TEST(ArcCorpus, EveryArchiveListsAsTheIndependentReaderLists) {
  const std::string corpus = MIVO_CORPUS_DIR;
  MIVO_NEED_CORPUS(fs::exists(corpus + "/MANIFEST.tsv"), "no corpus at " << corpus);
  MIVO_NEED_CORPUS(!run("", {"sh", "-c", "command -v nomarch"}).empty(), "nomarch is needed");

  auto manifest = read_manifest(corpus + "/MANIFEST.tsv");
  ASSERT_FALSE(manifest.empty());
  for (const auto& row : manifest) {
    const std::string path = corpus + "/" + row[0];
    if (!fs::exists(path)) continue;  // the 17 MiB archive is generated on request only
    SCOPED_TRACE(row[0]);
    const std::string& oddities = row[5];
    ArcWalkEnd end;
    std::vector<Listed> ours = our_list(read_bytes(path), &end);

    // A first header with the high bit set in its method is not ours to read.
    if (oddities.find("spark-header") != std::string::npos) {
      // The walk must end at that first header, before any member has been visited.
      EXPECT_TRUE(ours.empty());
      EXPECT_EQ(end, ArcWalkEnd::kMethodAbove9);
      continue;
    }
    // A stub is skipped up to its first 0x1A only; the surveyed members
    // are those after the stub.
    size_t stub_at = oddities.find("leading-bytes=");
    if (stub_at != std::string::npos) {
      std::vector<uint8_t> bytes = read_bytes(path);
      // 14 is the length of "leading-bytes=", so stoul starts at the number and stops at the first
      // character behind its digits.
      size_t stub = std::stoul(oddities.substr(stub_at + 14));
      ASSERT_LT(stub, bytes.size());
      auto first = std::find(bytes.begin(), bytes.end(), kArcMarker);
      Walk whole = walk_bytes(bytes);
      // The stub may hold a 0x1A of its own, so the walk over the whole file need not reach the
      // real members. All that holds for every stub is that it does not end before the first
      // marker.
      EXPECT_GE(whole.result.position, first - bytes.begin());
      std::vector<uint8_t> tail(bytes.begin() + static_cast<long>(stub), bytes.end());
      EXPECT_EQ(our_list(tail).size(), std::stoul(row[3]));
      continue;
    }
    int status = 0;
    std::vector<Listed> theirs = nomarch_list(path, &status);
    // nomarch may list members of methods above 9, while our walk ends at the first of them. Its
    // list is cut there, and the reason for our ending is checked instead.
    for (size_t i = 0; i < theirs.size(); ++i) {
      if (theirs[i].method > 9) {
        theirs.resize(i);
        EXPECT_EQ(end, ArcWalkEnd::kMethodAbove9);
        break;
      }
    }
    if (status == 0) {
      EXPECT_EQ(ours, theirs);
    } else {
      // nomarch gives up at broken data or a leading stub; what it listed
      // comes first, and the count is the surveyed one.
      ASSERT_GE(ours.size(), theirs.size());
      EXPECT_EQ(std::vector<Listed>(ours.begin(), ours.begin() + static_cast<long>(theirs.size())),
                theirs);
      EXPECT_EQ(ours.size(), std::stoul(row[3]));
    }
  }
}

}  // namespace

namespace {

// A file of 20,000 bytes (byte i is i % 251) read through a counted reader.
std::vector<uint8_t> block_file;
// Shared by the tests below and never reset by the reader, so a test sets it to 0 before counting.
int block_reads = 0;
// Size of the latest request only, which shows whether the source asked for a whole block or less.
size_t block_asked = 0;
long read_block_file(int, int64_t offset, void* buf, size_t count) {
  ++block_reads;
  block_asked = count;
  // Must come before the subtraction below, which is unsigned and would wrap to a huge count for
  // an offset past the end.
  if (offset >= static_cast<int64_t>(block_file.size())) return 0;
  size_t n = std::min(count, block_file.size() - static_cast<size_t>(offset));
  std::memcpy(buf, block_file.data() + offset, n);
  return static_cast<long>(n);
}

TEST(ArcBlockSource, ServesSmallReadsFromOneBlockAndCrossesBlocksWhole) {
  block_file.resize(20000);
  // 251 does not divide the block size: 8192 % 251 is 160, so data taken from the wrong block does
  // not match the expected bytes.
  for (size_t i = 0; i < block_file.size(); ++i) block_file[i] = static_cast<uint8_t>(i % 251);
  block_reads = 0;
  ArcBlockSource src(read_block_file, 0, static_cast<int64_t>(block_file.size()));
  uint8_t buf[29];
  // The last read starts at 7975 and ends before 8004, inside the first 8192 bytes, so all 276
  // reads must be served by one call.
  for (int64_t at = 0; at < 8000; at += 29) ASSERT_EQ(src.read_at(at, buf, 29), 29u);
  EXPECT_EQ(block_reads, 1);
  // A header that runs past the block comes whole from a fresh block.
  ASSERT_EQ(src.read_at(8180, buf, 29), 29u);
  for (size_t i = 0; i < 29; ++i) EXPECT_EQ(buf[i], (8180 + i) % 251);
  EXPECT_EQ(block_reads, 2);
  // At the end of the file only what is there; past it nothing.
  EXPECT_EQ(src.read_at(19990, buf, 29), 10u);
  EXPECT_EQ(src.read_at(20000, buf, 29), 0u);
  EXPECT_EQ(src.read_at(-1, buf, 29), 0u);
}

TEST(ArcBlockSource, StepsOverABigMemberWithASmallRead) {
  block_file.resize(20000);
  for (size_t i = 0; i < block_file.size(); ++i) block_file[i] = static_cast<uint8_t>(i % 251);
  ArcBlockSource src(read_block_file, 0, static_cast<int64_t>(block_file.size()));
  uint8_t buf[29];
  ASSERT_EQ(src.read_at(0, buf, 29), 29u);
  EXPECT_EQ(block_asked, 8192u);
  ASSERT_EQ(src.read_at(12000, buf, 29), 29u);
  // A jump away from the held block suggests that a large member was skipped, so the source asks
  // for less than a full block there.
  EXPECT_LT(block_asked, 8192u);
  for (size_t i = 0; i < 29; ++i) EXPECT_EQ(buf[i], (12000 + i) % 251);
  // Headers close behind it still come from that read, and one that runs
  // past it from a whole block again.
  block_reads = 0;
  // Together with the read at 12500 this bounds the small read: it must reach byte 12128 at least
  // and stop short of byte 12528.
  ASSERT_EQ(src.read_at(12100, buf, 29), 29u);
  EXPECT_EQ(block_reads, 0);
  ASSERT_EQ(src.read_at(12500, buf, 29), 29u);
  EXPECT_EQ(block_asked, 8192u);
  for (size_t i = 0; i < 29; ++i) EXPECT_EQ(buf[i], (12500 + i) % 251);
}

}  // namespace
