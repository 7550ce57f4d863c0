// Tags and aliases over the whole program, with the real command
// interpreter and archivers: what the user chose stays on the files chosen
// while the list is read again after an archive, the pager, an operation
// or a batch that stops part-way.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "arc/arc.h"
#include "listing/archive_reader.h"
#include "screen/keyboard.h"
#include "shell/shell_test_support.h"

namespace {

const std::string kMivoCmd = std::string(MIVO_TOOLS_DIR) + "/mivo-cmd";

class TagsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (access(kMivoCmd.c_str(), X_OK) != 0) GTEST_SKIP() << "mivo-cmd is not built: " << kMivoCmd;
    if (access("/usr/bin/arc", X_OK) != 0) GTEST_SKIP() << "arc is not installed";
    make_dir(host_c("work"));
    map_drives(false, "work");
    setenv("COMSPEC", kMivoCmd.c_str(), 1);
    setenv("MIVO_DRIVES", ("C=" + root + "/c").c_str(), 1);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    // The tools take their current drive from the working directory.
    ASSERT_EQ(chdir(host_c("work").c_str()), 0);
  }
  void TearDown() override {
    if (!old_cwd_.empty()) {
      EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
    }
    unsetenv("COMSPEC");
    unsetenv("MIVO_DRIVES");
    unsetenv("PAGER");
    ShellTest::TearDown();
  }

  // B.TXT C.TXT D.TXT and M.ARC, which holds A.TXT, stored with its CRC.
  void make_folder() {
    for (const char* name : {"b.txt", "c.txt", "d.txt"}) write_file(host_c(std::string("work/") + name), name);
    const std::string data = "member a";
    std::string arc = stored_arc({{"A.TXT", data}});
    uint16_t crc = arc_crc16(0, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    arc[23] = static_cast<char>(crc & 0xFF);
    arc[24] = static_cast<char>(crc >> 8);
    write_file(host_c("work/m.arc"), arc);
  }

  bool in_work(const char* name) const { return std::filesystem::exists(host_c(std::string("work/") + name)); }

  std::vector<std::string> tagged_names() const {
    std::vector<std::string> names;
    for (int i = 0; i < ListView.count; ++i)
      if (is_tagged(FileTags, i)) names.push_back(FileTable.at(static_cast<size_t>(i)).name);
    return names;
  }

  std::vector<std::string> members_of(const char* archive) {
    PathText kept = SourceSpec;
    EXPECT_TRUE(SourceSpec.assign(archive));
    read_archive_directory();
    std::vector<std::string> names;
    for (int i = 0; i < ListView.count; ++i) names.push_back(MemberTable.at(static_cast<size_t>(i)).name);
    SourceSpec = kept;
    return names;
  }

  std::string old_cwd_;
};

// Tag C.TXT, Enter on M.ARC, X and Enter: A.TXT lands in this folder, a
// row before the tagged file. After Esc the tag is still on C.TXT, and D, Y
// deletes c.txt, never b.txt.
TEST_F(TagsTest, AMemberExtractedBesideTheTaggedFileLeavesTheTagOnIt) {
  make_folder();
  ext(kScanDown);
  key('T');  // C.TXT
  ext(kScanDown);
  ext(kScanDown);
  key(13);  // M.ARC
  key('X');
  key(13);
  key(27);
  start({"*.*"});
  ASSERT_TRUE(in_work("a.txt"));
  EXPECT_TRUE(innermost_mode_is(ShellMode::FileList));
  ASSERT_EQ(ListView.count, 5);
  EXPECT_EQ(tagged_names(), std::vector<std::string>{"C.TXT"});
  EXPECT_EQ(ShellState.tagged_count, 1);
  EXPECT_EQ(text(1, 77, 3), " T ");

  key('D');
  key('Y');
  step(FileTags);
  EXPECT_FALSE(in_work("c.txt"));
  for (const char* kept : {"a.txt", "b.txt", "d.txt", "m.arc"}) EXPECT_TRUE(in_work(kept)) << kept;
  EXPECT_EQ(ShellState.tagged_count, 0);
}

// While an archive is open, another program (the pager of V here) adds a
// file before the tagged ones and removes one of them: the tag that is
// left stays on its file, the count says one, and D deletes only that file.
TEST_F(TagsTest, AFolderChangedWhileAnArchiveIsOpenKeepsEachTagOnItsFile) {
  make_folder();
  const std::string pager = root + "/pager.sh";
  write_file(pager, "#!/bin/sh\necho new > '" + host_c("work/a0.txt") + "'\nrm -f '" + host_c("work/c.txt") + "'\n");
  chmod(pager.c_str(), 0755);
  setenv("PAGER", pager.c_str(), 1);
  ext(kScanDown);
  key('T');  // C.TXT
  ext(kScanDown);
  key('T');  // D.TXT
  ext(kScanDown);
  key(13);  // M.ARC
  key('V');
  key(27);
  start({"*.*"});
  ASSERT_TRUE(in_work("a0.txt"));
  ASSERT_FALSE(in_work("c.txt"));
  EXPECT_TRUE(innermost_mode_is(ShellMode::FileList));
  EXPECT_EQ(tagged_names(), std::vector<std::string>{"D.TXT"});
  EXPECT_EQ(ShellState.tagged_count, 1);

  key('D');
  key('Y');
  step(FileTags);
  EXPECT_FALSE(in_work("d.txt"));
  for (const char* kept : {"a0.txt", "b.txt", "m.arc"}) EXPECT_TRUE(in_work(kept)) << kept;
}

// A tagged move that stops at a file that is already the one in the
// destination (a hard link there): what was moved leaves the list, the
// tags stay on the files not moved, and the next move takes exactly those.
TEST_F(TagsTest, ATaggedMoveThatStopsPartWayLeavesTheRestTagged) {
  for (const char* name : {"b.txt", "c.txt", "d.txt", "e.txt"}) write_file(host_c(std::string("work/") + name), name);
  make_dir(host_c("out"));
  make_dir(host_c("out2"));
  ASSERT_EQ(link(host_c("work/d.txt").c_str(), host_c("out/d.txt").c_str()), 0);
  key('T');  // B.TXT
  ext(kScanDown);
  ext(kScanDown);
  key('T');  // D.TXT
  ext(kScanDown);
  key('T');  // E.TXT
  ext(kScanAltM);
  keys("\\OUT\r");
  start({"*.*"});
  EXPECT_FALSE(in_work("b.txt"));
  EXPECT_TRUE(std::filesystem::exists(host_c("out/b.txt")));
  EXPECT_EQ(ListView.count, 3);
  EXPECT_EQ(tagged_names(), (std::vector<std::string>{"D.TXT", "E.TXT"}));
  EXPECT_EQ(ShellState.tagged_count, 2);

  ext(kScanAltM);
  keys("\\OUT2\r");
  step(FileTags);
  EXPECT_TRUE(in_work("c.txt"));
  EXPECT_FALSE(std::filesystem::exists(host_c("out2/c.txt")));
  for (const char* moved : {"d.txt", "e.txt"}) {
    EXPECT_FALSE(in_work(moved)) << moved;
    EXPECT_EQ(read_file(host_c(std::string("out2/") + moved)), moved);
  }
}

// Two long names move into one archive one after the other: the second
// keeps the alias it was shown, so it is a second member and never
// replaces the first.
TEST_F(TagsTest, TwoLongNamedFilesMovedIntoOneArchiveAreBothThere) {
  write_file(host_c("work/part number 1.arc"), "part one");
  write_file(host_c("work/part number 2.arc"), "part two, longer");
  key('M');
  keys("keep.arc\r");
  start({"*.*"});
  ASSERT_FALSE(in_work("part number 1.arc"));
  ASSERT_EQ(ListView.count, 2);
  EXPECT_STREQ(FileTable.at(1).name, "PARTNU~2.ARC");
  ext(kScanDown);
  key('M');
  keys("keep.arc\r");
  step(FileTags);
  EXPECT_FALSE(in_work("part number 2.arc"));
  EXPECT_EQ(members_of("C:\\WORK\\KEEP.ARC"), (std::vector<std::string>{"PARTNU~1.ARC", "PARTNU~2.ARC"}));
  EXPECT_EQ(MemberTable.at(0).unpacked, 8u);
  EXPECT_EQ(MemberTable.at(1).unpacked, 16u);
}

}  // namespace
