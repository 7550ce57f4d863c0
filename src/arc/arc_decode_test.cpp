/*
 * Checks the member decoder and the archive verdict against archives built by hand, byte by byte,
 * and against archives packed by the arc program. The helpers at the top lay out headers, packed
 * data and LZW codes; a collecting sink gathers what the decoder gives out, so that status, length
 * and bytes can be compared. The hand-made cases cover runs, bounds, damage and stopping, and the
 * fixture round-trips generated files through arc, skipping when arc is not installed. The last
 * table pins the exact verdict text for whole and failing archives.
 */
#include "arc/arc_decode.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "arc/arc_test_support.h"
#include "arc/arc_verdict.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Appends the low n bytes of v, lowest first, the order the header fields use: 0x12C5 with n = 2
// gives C5 12.
void put_le(Bytes* out, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A member header and its packed data; crc is of the unpacked bytes.
Bytes member(uint8_t method, const char* name, const Bytes& packed, uint32_t unpacked, uint16_t crc) {
  Bytes b = {0x1A, method};
  const size_t length = std::strlen(name);
  // The name field is 13 bytes whatever the name's length: a short name is filled up with NULs and
  // a longer one is cut. With the fields around it the header comes to 29 bytes, which the offsets
  // in the tests below count on.
  for (size_t i = 0; i < 13; ++i) b.push_back(i < length ? static_cast<uint8_t>(name[i]) : 0);
  put_le(&b, static_cast<uint32_t>(packed.size()), 4);
  put_le(&b, 0x12C5, 2);
  put_le(&b, 0x6432, 2);
  put_le(&b, crc, 2);
  // Method 1 headers lack this field and are 25 bytes long, so for them the unpacked argument has
  // no effect.
  if (method != 1) put_le(&b, unpacked, 4);
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

uint16_t crc_of(const Bytes& b) { return arc_crc16(0, b.data(), b.size()); }

// A stored member of these bytes, whole.
Bytes stored(const char* name, const std::string& text) {
  Bytes data = bytes_of(text);
  return member(2, name, data, static_cast<uint32_t>(data.size()), crc_of(data));
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A marker followed by method 0 ends an archive; no name or other fields follow it.
const Bytes kEnd = {0x1A, 0x00};

// A source that remembers the lowest and highest byte it was asked for.
struct WatchedSource : ArcMemorySource {
  // Starts above every real offset, as highest starts below, so the first read that returns bytes
  // sets both.
  int64_t lowest = INT64_MAX;
  int64_t highest = -1;
  WatchedSource(const Bytes& b) : ArcMemorySource(b.data(), b.size()) {}
  size_t read_at(int64_t offset, uint8_t* buf, size_t count) override {
    size_t got = ArcMemorySource::read_at(offset, buf, count);
    // A read that returns nothing touched no byte, so an attempt past the end leaves the range as
    // it was.
    if (got > 0) {
      lowest = std::min(lowest, offset);
      highest = std::max(highest, offset + static_cast<int64_t>(got) - 1);
    }
    return got;
  }
};

struct Decoded {
  ArcMemberResult result;
  Bytes out;
  int calls = 0;
};

// The sink for most tests: it appends each piece in order and never asks to stop. The context must
// be a Decoded, whose result stays unset until the decoder returns.
bool collect(void* context, const uint8_t* bytes, size_t count) {
  auto* d = static_cast<Decoded*>(context);
  d->out.insert(d->out.end(), bytes, bytes + count);
  ++d->calls;
  return true;
}

// Decodes the first member of an archive.
Decoded decode_first(const Bytes& archive) {
  Decoded d;
  ArcMemorySource src(archive.data(), archive.size());
  ArcHeader h;
  // ASSERT cannot be used here because it returns without a value, so a header that fails to parse
  // is recorded and the decode still runs.
  EXPECT_TRUE(arc_decode_header(archive.data(), archive.size(), &h));
  d.result = arc_decode_member(&src, h, 0, collect, &d);
  return d;
}

// LZW codes of one width, low bits first, as the dynamic methods pack them.
Bytes pack_codes(std::initializer_list<int> codes, int bits) {
  Bytes out;
  uint32_t acc = 0;
  int have = 0;
  for (int c : codes) {
    // New codes go in above the bits still waiting. For 65 and 400 at 9 bits: 65 gives byte 41 and
    // leaves one 0 bit; 400 << 1 is 0x320, which gives 20 and leaves 3, so the bytes are 41 20 03.
    acc |= static_cast<uint32_t>(c) << have;
    have += bits;
    while (have >= 8) {
      out.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      have -= 8;
    }
  }
  // The last byte is filled up with zero bits when the codes do not end on a byte boundary.
  if (have > 0) out.push_back(static_cast<uint8_t>(acc));
  return out;
}

// A literal that may hold NUL bytes.
#define BYTES(literal) std::string(literal, sizeof(literal) - 1)

// The count after a marker includes the byte already written, so "a", marker, 5 makes five letters
// and not six. A count of 0 stands for the marker byte itself and leaves the byte to be repeated
// unchanged: after "a" and a literal marker, a count of 3 adds two more "a". Cases with a NUL need
// BYTES, since a plain literal would end there.
TEST(ArcDecodeRuns, TheRunMarkerRepeatsTheLastByteOrStandsForItself) {
  struct Case {
    std::string packed;
    std::string unpacked;
  } cases[] = {
      {"a\x90\x05", "aaaaa"},
      {"\x90", ""},                        // a marker at the very end is nothing
      {"a\x90\x01" "b", "ab"},               // a run of one adds nothing
      {BYTES("\x90\x00"), "\x90"},
      {BYTES("a\x90\x00\x90\x03"), "a\x90" "aa"},   // a literal marker is not the byte repeated
      {"ab\x90\xff", "a" + std::string(255, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unpacked);
    Bytes want = bytes_of(c.unpacked);
    Decoded d = decode_first(member(3, "R", bytes_of(c.packed), static_cast<uint32_t>(want.size()), crc_of(want)));
    EXPECT_EQ(d.result.status, ArcMemberStatus::kWhole);
    EXPECT_EQ(d.out, want);
  }
}

TEST(ArcDecodeBounds, NeverWritesMoreThanTheHeaderSaysNorReadsOutsideTheMember) {
  // Packed data that unpack to 1,021 bytes, in a member that claims 10.
  Bytes packed = bytes_of("ab\x90\xff\x90\xff\x90\xff\x90\xff");
  Bytes archive = cat({stored("BEFORE.TXT", "12345"), member(3, "BOMB", packed, 10, 0),
                       stored("AFTER.TXT", "67890"), kEnd});
  WatchedSource src(archive);
  // The second member starts after the first one's 29 header bytes and its 5 bytes of data, at 34.
  const int64_t at = 29 + 5;
  ArcHeader h;
  ASSERT_TRUE(arc_decode_header(archive.data() + at, archive.size() - at, &h));
  Decoded d;
  d.result = arc_decode_member(&src, h, at, collect, &d);
  // The output is cut at 10 bytes, yet the verdict is a wrong length, not a whole member; the CRC
  // of 0 in the header does not turn it into kBadCrc.
  EXPECT_EQ(d.result.status, ArcMemberStatus::kBadLength);
  EXPECT_EQ(d.result.written, 10u);
  EXPECT_EQ(d.out, bytes_of("abbbbbbbbb"));
  // The packed data are the ten bytes 63 to 72. Both ends are checked for equality, so the
  // neighbours must stay unread and the last packed byte must be read even though the output is
  // already full.
  EXPECT_EQ(src.lowest, at + 29);
  EXPECT_EQ(src.highest, at + 29 + static_cast<int64_t>(packed.size()) - 1);

  // Data that end before the claimed length, and a header's CRC that is wrong.
  Bytes abc = bytes_of("abc");
  // The CRC is right for the three bytes present, so only the claimed length of 4 can fail; the
  // next line keeps the length right and flips one bit of the CRC.
  EXPECT_EQ(decode_first(member(2, "S", abc, 4, crc_of(abc))).result.status, ArcMemberStatus::kBadLength);
  EXPECT_EQ(decode_first(member(2, "S", abc, 3, crc_of(abc) ^ 1)).result.status, ArcMemberStatus::kBadCrc);
  // Method 1 has no length of its own: the packed size is it.
  EXPECT_EQ(decode_first(member(1, "S", abc, 0, crc_of(abc))).result.status, ArcMemberStatus::kWhole);
}

TEST(ArcDecodeBounds, ACutMemberAndAStoppedSinkEndTheDecoding) {
  Bytes data(40000, 'x');
  Bytes archive = member(2, "BIG.DAT", data, 40000, crc_of(data));
  Bytes cut(archive.begin(), archive.end() - 100);
  Decoded d = decode_first(cut);
  EXPECT_EQ(d.result.status, ArcMemberStatus::kCutShort);
  // The 39,900 bytes that are there still reach the sink before the cut is reported.
  EXPECT_EQ(d.out.size(), 40000u - 100u);

  Decoded stopped;
  ArcMemorySource src(archive.data(), archive.size());
  ArcHeader h;
  ASSERT_TRUE(arc_decode_header(archive.data(), archive.size(), &h));
  // A lambda without captures converts to the plain function pointer ArcSink; its state goes
  // through context instead.
  auto stop = [](void* context, const uint8_t*, size_t) {
    ++static_cast<Decoded*>(context)->calls;
    return false;
  };
  ArcMemberResult r = arc_decode_member(&src, h, 0, stop, &stopped);
  EXPECT_EQ(r.status, ArcMemberStatus::kStopped);
  EXPECT_EQ(stopped.calls, 1);
  // The member must be handed over in pieces for this to hold: one refusal after the first piece
  // leaves the rest undecoded.
  EXPECT_LT(r.written, 40000u);
}

TEST(ArcDecodeBadData, BrokenTreesAndCodesAreDamageNotACrashOrAHang) {
  struct Case {
    const char* what;
    uint8_t method;
    Bytes packed;
    ArcMemberStatus status;
  } cases[] = {
      {"more nodes than a tree can have", 4, {0x2C, 0x01}, ArcMemberStatus::kBadData},
      {"a child past the last node", 4, {0x01, 0x00, 0x05, 0x00, 0xFE, 0xFE}, ArcMemberStatus::kBadData},
      {"a leaf value past the end code", 4, {0x01, 0x00, 0x00, 0xF0, 0xFE, 0xFE}, ArcMemberStatus::kBadData},
      // Node 0 leads to itself on both sides: every bit is read, none ends it.
      {"a tree that loops", 4, cat({{0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, Bytes(5000, 0x55)}),
       ArcMemberStatus::kBadLength},
      {"a widest code other than 12", 8, {11, 0x41, 0x00}, ArcMemberStatus::kBadData},
      {"a first code that is no byte", 9, pack_codes({300, 65}, 9), ArcMemberStatus::kBadData},
      {"a code past the next one to be made", 9, pack_codes({65, 400}, 9), ArcMemberStatus::kBadData},
      // A clear throws away the rest of its group of eight codes.
      {"a code past the next one after a clear", 9, pack_codes({65, 66, 256, 0, 0, 0, 0, 0, 258}, 9),
       ArcMemberStatus::kBadData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case claims 100 bytes and a CRC of 0, so the expected status has to come from the
    // packed data. The looping tree yields no byte and simply runs out of bits, hence a wrong
    // length and not bad data. In the clear case 65, 66, 256 and five zeros make up the group of
    // eight, so 258 is the first code read after it.
    Decoded d = decode_first(member(c.method, "BAD", c.packed, 100, 0));
    EXPECT_EQ(d.result.status, c.status);
    EXPECT_LE(d.result.written, 100u);
  }
}

TEST(ArcDecodeBadData, TheDynamicCodesDecodeTheStringNotYetMade) {
  // a, b, then 258: the entry about to be made, "b" and its own first byte.
  Bytes want = bytes_of("abbb");
  // Reading "b" makes entry 257, "ab"; 258 is then "b" plus "b", giving "abbb". The three codes
  // take 27 bits of four bytes, and the 5 bits left over must not count as a code.
  Decoded d = decode_first(member(9, "K", pack_codes({'a', 'b', 258}, 9), 4, crc_of(want)));
  EXPECT_EQ(d.result.status, ArcMemberStatus::kWhole);
  EXPECT_EQ(d.out, want);
}

TEST(ArcDecode, MethodsAbove9AreNotSupported) {
  ArcHeader h{};
  h.method = 10;
  Bytes none;
  ArcMemorySource src(none.data(), 0);
  // The source is empty and the sink null, so the answer has to rest on the method alone.
  EXPECT_EQ(arc_decode_member(&src, h, 0, nullptr, nullptr).status, ArcMemberStatus::kNotSupported);
}

// ------------------------------------------------------------ made by arc

class ArcDecodeArcMade : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here keeps the test body from running, but TearDown still runs, with dir empty.
    if (run("", {"sh", "-c", "command -v arc"}).empty()) GTEST_SKIP() << "arc is needed";
    // mkdtemp writes the chosen name over the six X's, so this must be a writable array.
    char tmpl[] = "/tmp/mivo-dec-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  void write(const std::string& name, const Bytes& content) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // arc is run on it.
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    files[name] = content;
  }
  std::string dir;
  std::map<std::string, Bytes> files;
};

struct Unpacked {
  std::string name;
  int method;
  ArcMemberStatus status;
  Bytes out;
};

// The callback for arc_walk. Its context is a pair: the source to decode from and the list that
// receives one entry per member.
bool unpack_each(void* context, const ArcHeader& h, int64_t position) {
  auto* all = static_cast<std::pair<ArcSource*, std::vector<Unpacked>*>*>(context);
  Decoded d;
  d.result = arc_decode_member(all->first, h, position, collect, &d);
  all->second->push_back({h.name, h.method, d.result.status, d.out});
  return true;
}

TEST_F(ArcDecodeArcMade, EveryMethodGivesBackTheBytesArcWasGiven) {
  // A fixed seed makes the files the same on every run, so the methods arc picks for them do not
  // drift. The generator drops the low 16 bits, which repeat with short periods.
  uint32_t seed = 11;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  Bytes noise, skew, text, dle, big;
  for (int i = 0; i < 3000; ++i) noise.push_back(static_cast<uint8_t>(next()));
  for (int i = 0; i < 4000; ++i) {
    // Six values of 16 become 0 and the others 1 to 10, an uneven spread that Huffman coding can
    // shorten.
    uint32_t r = next() % 16;
    skew.push_back(static_cast<uint8_t>(r < 6 ? 0 : r - 5));
  }
  const char* vocab[] = {"the ", "archive ", "member ", "shell ", "drive ", "folder ", "key ", "list "};
  for (int i = 0; i < 3000; ++i) {
    std::string w = vocab[next() % 8];
    text.insert(text.end(), w.begin(), w.end());
  }
  // Runs of the run marker itself, and of bytes around it.
  for (int i = 0; i < 400; ++i) {
    dle.insert(dle.end(), {'a', 'b'});
    dle.insert(dle.end(), static_cast<size_t>(i % 7), 0x90);
    // Lengths go up to 299, past the 255 that a one-byte run count can hold, so long runs have to
    // be split.
    dle.insert(dle.end(), static_cast<size_t>(i % 300), 'c');
  }
  // Enough varied words to fill the code table and make arc clear it.
  for (int i = 0; i < 60000; ++i) {
    std::string w = std::to_string(next() % 5000) + (next() % 3 ? " " : "\n");
    big.insert(big.end(), w.begin(), w.end());
  }
  write("noise.bin", noise);
  // The run of 20 packs as A, marker, 20, so the 23 bytes become 6.
  write("runs.txt", bytes_of("xy" + std::string(20, 'A') + "z"));
  write("skew.bin", skew);
  write("text.txt", text);
  write("dle.bin", dle);
  write("big.txt", big);
  run(dir, {"arc", "a", "mixed.arc", "noise.bin", "runs.txt", "skew.bin", "text.txt", "dle.bin", "big.txt"});
  // The q option makes arc squash, which is where method 9 comes from.
  run(dir, {"arc", "aq", "squash.arc", "text.txt", "dle.bin", "big.txt"});

  std::set<int> methods;
  for (const char* archive : {"mixed.arc", "squash.arc"}) {
    SCOPED_TRACE(archive);
    Bytes bytes = read_bytes(dir + "/" + archive);
    ArcMemorySource src(bytes.data(), bytes.size());
    std::vector<Unpacked> all;
    std::pair<ArcSource*, std::vector<Unpacked>*> context{&src, &all};
    arc_walk(&src, unpack_each, &context);
    ASSERT_FALSE(all.empty());
    for (const Unpacked& u : all) {
      SCOPED_TRACE(u.name);
      methods.insert(u.method);
      EXPECT_EQ(u.status, ArcMemberStatus::kWhole);
      // A name that was never written looks up as empty content, so it fails against any member
      // with data. Comparing inside EXPECT_TRUE keeps a failure from printing whole files.
      EXPECT_TRUE(u.out == files[u.name]);
    }
    ArcVerdict v = arc_test_archive(&src);
    EXPECT_EQ(v.kind, ArcVerdictKind::kWhole);
    EXPECT_EQ(v.members, static_cast<int>(all.size()));
  }
  // The exact set is required: if arc chose other methods for these files, a decoder path would go
  // untested without any other check failing.
  EXPECT_EQ(methods, (std::set<int>{2, 3, 4, 8, 9}));
}

// ------------------------------------------------------------ verdicts

TEST(ArcVerdict, EachWayAnArchiveCanFailIsToldWithTheMember) {
  const Bytes one = stored("ONE.TXT", "first member");
  const Bytes two = stored("TWO.TXT", "second member");
  const Bytes three = stored("THREE.TXT", "third member");
  Bytes bad_two = two;
  // Changes one letter of the data, "c" to "C", just past the 29-byte header: name and length stay
  // right and only the CRC fails.
  bad_two[29 + 2] ^= 0x20;
  Bytes cut_three = cat({one, two, three});
  // Four of the 12 data bytes go but the header is intact, so the verdict can still name the
  // member.
  cut_three.resize(cut_three.size() - 4);
  Bytes cut_header = cat({one, two});
  // Ten bytes hold the marker, the method and only eight letters of the name, so the verdict gives
  // the member's number without a name.
  cut_header.insert(cut_header.end(), three.begin(), three.begin() + 10);
  // Ends right after the packed size, with neither the later header fields nor the 5 bytes it
  // claims; the unsupported method must still be reported ahead of a cut.
  Bytes pak = {0x1A, 10, 'P', 'A', 'K', '.', 'D', 'A', 'T', 0, 0, 0, 0, 0, 0, 5, 0, 0, 0};
  struct Case {
    const char* what;
    Bytes archive;
    ArcVerdictKind kind;
    const char* text;
  } cases[] = {
      {"whole", cat({one, two, three, kEnd}), ArcVerdictKind::kWhole, "whole, 3 members"},
      {"no end marker", cat({one, two}), ArcVerdictKind::kWhole, "whole, 2 members"},
      {"no members", kEnd, ArcVerdictKind::kWhole, "whole, 0 members"},
      {"a bad CRC", cat({one, bad_two, three, kEnd}), ArcVerdictKind::kBadMember,
       "member 2 (TWO.TXT) fails its CRC"},
      {"two bad CRCs", cat({bad_two, one, bad_two, kEnd}), ArcVerdictKind::kBadMember,
       "member 1 (TWO.TXT) fails its CRC (and 1 more)"},
      {"cut in the data", cut_three, ArcVerdictKind::kCutShort, "cut short in member 3 (THREE.TXT)"},
      {"cut in a header", cut_header, ArcVerdictKind::kCutShort, "cut short in member 3"},
      {"no marker", bytes_of("plain text, no archive"), ArcVerdictKind::kNotArchive, "not an archive"},
      {"a text's end of file", bytes_of("plain text\x1a"), ArcVerdictKind::kNotArchive, "not an archive"},
      {"a later method", cat({one, pak}), ArcVerdictKind::kNotSupported,
       "member 2 (PAK.DAT) has method 10, not supported"},
      {"no header after a member", cat({one, bytes_of("\x1b junk")}), ArcVerdictKind::kBadHeader,
       "no header at byte 41 after 1 member"},
  };
  // A bad CRC does not end the walk, as the "(and 1 more)" case shows. Byte 41 in the last case is
  // the 29-byte header plus the 12 bytes of "first member".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArcMemorySource src(c.archive.data(), c.archive.size());
    ArcVerdict v = arc_test_archive(&src);
    EXPECT_EQ(v.kind, c.kind);
    char text[160];
    EXPECT_STREQ(arc_verdict_text(v, text, sizeof text), c.text);
  }
}

}  // namespace
