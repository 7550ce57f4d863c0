// Which members a tool's operands choose, and the host names of extracted
// members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/tools.h"

namespace {

// Places 1 to 8, as the header walk gives them.
std::vector<StoredMember> sample_members() {
  std::vector<StoredMember> members;
  for (const char* name : {"README.TXT", "ReadMe.Txt", "readme.txt", "DUP.TXT", "DUP.TXT", "A.TXT", "C:EVIL.TXT", "X:1"})
    members.push_back({name, 2, 0, 0});
  return members;
}

struct ChoiceCase {
  std::vector<std::string> words;
  std::vector<int> chosen;  // indices, from 0
  bool all_found;
};

TEST(MembersNamed, APlainNameTakesEveryMemberOfItAndAPlaceTakesOne) {
  const ChoiceCase cases[] = {
      {{"readme.txt"}, {0, 1, 2}, true},        // plain: every member so called, in any case
      {{"DUP.TXT"}, {3, 4}, true},
      {{"ReadMe.Txt:2"}, {1}, true},            // the place, and its name in any case
      {{"readme.txt:1"}, {0}, true},
      {{"DUP.TXT:5"}, {4}, true},
      {{"DUP.TXT:005"}, {4}, true},
      {{"DUP.TXT:4", "A.TXT"}, {3, 5}, true},
      {{"A.TXT:5"}, {}, false},                 // the member there has another name
      {{"README.TXT:4"}, {}, false},
      {{"DUP.TXT:0"}, {}, false},               // no such place
      {{"DUP.TXT:9"}, {}, false},
      {{"DUP.TXT:99999999999999999999"}, {}, false},
      {{"DUP.TXT:"}, {}, false},                // not a place: the name as it stands
      {{"DUP.TXT:4x"}, {}, false},
      {{"DUP.TXT:+4"}, {}, false},
      {{"DUP.TXT:-4"}, {}, false},
      {{"DUP.TXT:4 "}, {}, false},
      {{"C:EVIL.TXT"}, {6}, true},              // a colon without a place is part of the name
      {{"X:1:8"}, {7}, true},                   // the last colon sets the place off
      {{"X:1"}, {}, false},                     // place 1 is README.TXT
      {{"DUP.TXT:4", "NOPE.TXT"}, {3}, false},
  };
  const std::vector<StoredMember> members = sample_members();
  for (const ChoiceCase& c : cases) {
    std::string words;
    for (const std::string& w : c.words) words += w + " ";
    SCOPED_TRACE(words);
    bool all_found = true;
    testing::internal::CaptureStderr();
    std::vector<bool> chosen = members_named("pkxarc", "C:\\X.ARC", members, c.words, &all_found);
    const std::string said = testing::internal::GetCapturedStderr();
    std::vector<int> indices;
    for (size_t i = 0; i < chosen.size(); ++i) {
      if (chosen[i]) indices.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(indices, c.chosen);
    EXPECT_EQ(all_found, c.all_found);
    EXPECT_EQ(said.empty(), c.all_found) << said;
  }
}

TEST(MembersNamed, AWordThatChoosesNoneIsSaidAsGiven) {
  bool all_found = true;
  testing::internal::CaptureStderr();
  members_named("pkarc", "C:\\X.ARC", sample_members(), {"ReadMe.Txt:4", "a.txt", "dup.txt:9"}, &all_found);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "pkarc: README.TXT:4 not found in C:\\X.ARC\npkarc: DUP.TXT:9 not found in C:\\X.ARC\n");
  EXPECT_FALSE(all_found);
}

TEST(MemberHostName, ADosNameIsLowerCasedAndAHostNameKept) {
  const std::pair<const char*, const char*> cases[] = {
      {"README.TXT", "readme.txt"},  // made on DOS
      {"A1_~.$$$", "a1_~.$$$"},
      {"ReadMe.Txt", "ReadMe.Txt"},  // made where case counts
      {"readme.txt", "readme.txt"},
      {"Long name.text", "Long name.text"},
      {".Profile", "_Profile"},
      {".PROFILE", "_profile"},
      {"CAF\x82.TXT", "caf\xC3\xA9.txt"},     // DOS showed the byte as e acute
      {"CAF\x90.TXT", "caf\xC3\xA9.txt"},     // its capital, lower-cased as DOS names are
      {"Caf\x90.txt", "Caf\xC3\x89.txt"},     // case kept where it counts
      {"STRA\xE1" "E.TXT", "stra\xC3\x9F" "e.txt"},  // sharp s
      {"TAB\tX.TXT", "tab_x.txt"},
  };
  for (const auto& [stored, host] : cases) EXPECT_EQ(member_host_name(stored), host) << stored;
}

}  // namespace
