// The decoder beside arc and nomarch on every member of every archive of
// ../shared/arc-corpus: what each says of it, and where they differ, which
// one is right and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "arc/arc_decode.h"
#include "arc/arc_test_support.h"
#include "arc/arc_verdict.h"
#include "support/corpus.h"

namespace fs = std::filesystem;

namespace {

// What a reader says of a member: whole, not whole, or nothing (it stopped
// before it, or does not read that kind of entry).
enum Say : char { kGood = 'G', kBad = 'B', kNone = '-' };

struct Member {
  std::string name;
  ArcMemberStatus status;
  std::vector<uint8_t> bytes;
};

bool gather(void* context, const uint8_t* bytes, size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), bytes, bytes + count);
  return true;
}

struct Ours {
  ArcSource* src;
  std::vector<Member> members;
};

bool decode_each(void* context, const ArcHeader& h, int64_t position) {
  auto* ours = static_cast<Ours*>(context);
  Member m{h.name, ArcMemberStatus::kWhole, {}};
  m.status = arc_decode_member(ours->src, h, position, gather, &m.bytes).status;
  ours->members.push_back(std::move(m));
  return true;
}

std::string trim(const std::string& s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// arc t: "Testing file: NAME          okay", or another text up to the
// next member; a member whose data the file cuts is "Archive truncated in
// file NAME" with no line of its own.
std::vector<std::pair<std::string, Say>> arc_says(const std::string& out) {
  std::vector<std::pair<std::string, Say>> said;
  const std::string tag = "Testing file: ";
  size_t at = out.find(tag);
  while (at != std::string::npos) {
    size_t next = out.find(tag, at + tag.size());
    std::string entry = out.substr(at + tag.size(), next == std::string::npos ? std::string::npos : next - at - tag.size());
    std::string name = trim(entry.substr(0, 13));
    std::string result = entry.size() > 14 ? entry.substr(14) : "";
    bool good = result.rfind("okay", 0) == 0;
    said.push_back({name, good ? kGood : kBad});
    at = next;
  }
  const std::string cut = "Archive truncated in file ";
  size_t c = out.find(cut);
  if (c != std::string::npos) {
    size_t end = out.find('\n', c);
    said.push_back({out.substr(c + cut.size(), end - c - cut.size()), kBad});
  }
  return said;
}

// nomarch -tU: "NAME        \tok" or "\tANOTHER TEXT".
std::vector<std::pair<std::string, Say>> nomarch_says(const std::string& out) {
  std::vector<std::pair<std::string, Say>> said;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    said.push_back({trim(line.substr(0, tab)), line.substr(tab + 1) == "ok" ? kGood : kBad});
  }
  return said;
}

Say say_at(const std::vector<std::pair<std::string, Say>>& said, size_t i, const std::string& name) {
  if (i < said.size() && said[i].first == name) return said[i].second;
  return kNone;
}

// Where the three readers do not say the same of the members first to
// last (0 up, or -1 for the archive as a whole: whole, status 0, status 0),
// what each says, and which one is right.
struct Disagreement {
  const char* archive;
  int first;
  int last;
  const char* ours_arc_nomarch;
  const char* why;
};

const Disagreement kKnown[] = {
    {"real/CPMUG003.ARK", -1, -1, "GBG",
     "ours and nomarch: every member is whole; arc refuses the member named S/TREK.BAS and stops there"},
    {"real/CPMUG003.ARK", 32, 42, "G-G", "ours and nomarch: whole; arc stopped at S/TREK.BAS (member 32) before them"},
    {"generated/gen-no-endmark.arc", -1, -1, "GGB",
     "ours and arc: the members are whole and the end marker is not needed; nomarch fails for the missing marker"},
    {"real/arc-method2", -1, -1, "BBG",
     "nomarch: it reads Spark entries (method 0x82); ours says method 130 is not supported, arc calls it invalid"},
    {"real/arc-method8-rle", -1, -1, "BBG",
     "nomarch: it reads Spark entries (method 0x88); ours says method 136 is not supported, arc calls it invalid"},
    {"real/arc-subdir-spark", -1, -1, "BBG",
     "nomarch: it reads Spark entries (method 0x82); ours says method 130 is not supported, arc calls it invalid"},
    {"real/VDCPCX2.ARC", 1, 1, "BB-",
     "ours and arc: the archive ends inside DAX.PCX; nomarch stops after the bad BASHIR.PCX and never reaches it"},
};

TEST(ArcDecodeCorpus, EveryMemberIsJudgedAsArcAndNomarchJudgeItOrTheDifferenceIsKnown) {
  const fs::path corpus = MIVO_CORPUS_DIR;
  MIVO_NEED_CORPUS(fs::is_directory(corpus / "real"), "no corpus at " << corpus);
  MIVO_NEED_CORPUS(!run("", {"sh", "-c", "command -v arc && command -v nomarch"}).empty(),
                   "arc and nomarch are needed");
  std::vector<std::string> archives;
  for (const char* part : {"real", "generated"}) {
    for (const auto& e : fs::directory_iterator(corpus / part)) archives.push_back(std::string(part) + "/" + e.path().filename().string());
  }
  std::sort(archives.begin(), archives.end());
  ASSERT_GT(archives.size(), 50u);

  std::map<std::pair<std::string, int>, std::string> seen;  // disagreements found
  for (const std::string& archive : archives) {
    SCOPED_TRACE(archive);
    const std::string path = (corpus / archive).string();
    std::vector<uint8_t> bytes = read_bytes(path);
    ArcMemorySource src(bytes.data(), bytes.size());
    Ours ours{&src, {}};
    arc_walk(&src, decode_each, &ours);
    ArcVerdict verdict = arc_test_archive(&src);

    int arc_status = 0;
    int nomarch_status = 0;
    // Both work in a folder of their own (arc t writes nothing, but runs there).
    const std::string arc_out = run("/", {"arc", "t", path}, &arc_status);
    const std::string nomarch_out = run("/", {"nomarch", "-tU", path}, &nomarch_status);
    auto by_arc = arc_says(arc_out);
    auto by_nomarch = nomarch_says(nomarch_out);

    auto note = [&](int member, std::string says) {
      if (says[0] == says[1] && says[1] == says[2]) return;
      seen[{archive, member}] = says;
    };
    std::string archive_says = {verdict.kind == ArcVerdictKind::kWhole ? kGood : kBad,
                                arc_status == 0 ? kGood : kBad, nomarch_status == 0 ? kGood : kBad};
    note(-1, archive_says);
    // A member that the walk lists after a cut is arc's truncated one.
    for (size_t i = 0; i < ours.members.size(); ++i) {
      const Member& m = ours.members[i];
      Say arc = say_at(by_arc, i, m.name);
      Say nomarch = say_at(by_nomarch, i, m.name);
      note(static_cast<int>(i), {m.status == ArcMemberStatus::kWhole ? kGood : kBad, arc, nomarch});
    }

    // Where all three find every member whole, nomarch gives the same bytes
    // (arc p prints text as text, CR LF as LF; its CRC check stands for it).
    if (archive_says == "GGG" && !ours.members.empty()) {
      std::string all;
      for (const Member& m : ours.members) all.append(m.bytes.begin(), m.bytes.end());
      EXPECT_TRUE(run("/", {"nomarch", "-p", path}) == all) << "nomarch -p differs";
    }
  }

  // Every disagreement is a known one, and every known one still happens.
  for (const auto& [where, says] : seen) {
    const Disagreement* known = nullptr;
    for (const Disagreement& d : kKnown) {
      if (where.first == d.archive && where.second >= d.first && where.second <= d.last) known = &d;
    }
    if (known == nullptr) {
      ADD_FAILURE() << where.first << " member " << where.second << ": ours/arc/nomarch say " << says;
    } else {
      EXPECT_EQ(says, known->ours_arc_nomarch) << where.first << " member " << where.second << ": " << known->why;
    }
  }
  for (const Disagreement& d : kKnown) {
    for (int m = d.first; m <= d.last; ++m) {
      EXPECT_TRUE(seen.count({d.archive, m}) == 1) << d.archive << " member " << m << " now agrees";
    }
  }
}

}  // namespace
