#include "support/unwritable.h"
#include "state/paths.h"

#include <string>

#include "support/fixture.h"

namespace {

class PathsTest : public MivoTest {
 protected:
  void SetUp() override {
    MivoTest::SetUp();
    map_drives(true);
    write_file(host_c("top.arc"), "x");
    write_file(host_c("util/docs.arc"), "x");
    write_file(host_c("util/readme.txt"), "x");
    write_file(host_c("util/sub/a.arc"), "x");
    write_file(host_d("x.arc"), "x");
  }
};

constexpr InitialMode kNothing = InitialMode::NothingMatched;
constexpr InitialMode kFileList = InitialMode::FileList;
constexpr InitialMode kArchive = InitialMode::ArchiveNamed;

struct Case {
  const char* list_dir;
  const char* path;
  const char* search_spec;
  InitialMode mode;
  const char* folder;
};

const Case kCases[] = {
    // An archive, with and without its extension.
    {"C:\\UTIL", "DOCS.ARC", "C:\\UTIL\\DOCS.ARC", kArchive, "C:\\UTIL"},
    {"C:\\UTIL", "DOCS", "C:\\UTIL\\DOCS.ARC", kArchive, "C:\\UTIL"},
    // An extension always means an archive, found or not.
    {"C:\\UTIL", "NOSUCH.ARC", "C:\\UTIL\\NOSUCH.ARC", kArchive, "C:\\UTIL"},
    // A directory holding ARC files; a name that is nothing.
    {"C:\\UTIL", "SUB", "C:\\UTIL\\SUB\\*.ARC", kFileList, "C:\\UTIL\\SUB"},
    {"C:\\UTIL", "NOSUCH", "C:\\UTIL\\NOSUCH\\*.ARC", kNothing, "C:\\UTIL\\NOSUCH"},
    // Drives: the list's own keeps its path, another starts at its root.
    {"C:\\UTIL", "C:", "C:\\UTIL\\*.ARC", kFileList, "C:\\UTIL"},
    {"C:\\UTIL", "D:", "D:\\*.ARC", kFileList, "D:"},
    {"C:\\UTIL", "D:X", "D:\\X.ARC", kArchive, "D:"},
    // Wildcards: a match is a file list, no match leaves the archive mode.
    {"C:\\UTIL", "*.TXT", "C:\\UTIL\\*.TXT", kFileList, "C:\\UTIL"},
    {"C:\\UTIL", "*.ZIP", "C:\\UTIL\\*.ZIP", kArchive, "C:\\UTIL"},
    {"C:\\UTIL", "D*", "C:\\UTIL\\D*.ARC", kFileList, "C:\\UTIL"},
    {"C:\\UTIL", "Q*", "C:\\UTIL\\Q*\\*.ARC", kNothing, "C:\\UTIL\\Q*"},
    // An absolute directory part as typed (relative ones: below).
    {"C:\\UTIL", "\\UTIL\\SUB\\", "C:\\UTIL\\SUB\\*.ARC", kFileList, "C:\\UTIL\\SUB"},
    // Both root forms: C:\ from start-up, C: from the analysis.
    {"C:\\", "TOP", "C:\\TOP.ARC", kArchive, "C:"},
    {"C:", "TOP", "C:\\TOP.ARC", kArchive, "C:"},
    {"C:\\", "C:", "C:\\*.ARC", kFileList, "C:"},
    {"C:", "C:", "C:\\*.ARC", kFileList, "C:"},
    // Two backslashes after the drive lose one.
    {"C:\\UTIL", "\\\\UTIL\\DOCS.ARC", "C:\\UTIL\\DOCS.ARC", kArchive, "C:\\UTIL"},
    {"C:\\UTIL", "C:\\\\", "C:\\*.ARC", kFileList, "C:"},
};

// The analysis leaves the program's state alone; resolving moves it there.
TEST_F(PathsTest, AnalysesEveryOutcome) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.list_dir) + " + " + c.path);
    EXPECT_TRUE(ListDir.assign(c.list_dir));
    EXPECT_TRUE(SourceSpec.assign("C:\\KEEP\\*.ARC"));
    ShellState.initial_mode = static_cast<InitialMode>(9);
    SourcePath found;
    ASSERT_TRUE(analyse_source_path(c.path, &found));
    EXPECT_STREQ(found.path.c_str(), c.search_spec);
    EXPECT_EQ(found.kind, c.mode);
    EXPECT_STREQ(found.folder.c_str(), c.folder);
    EXPECT_STREQ(ListDir.c_str(), c.list_dir);
    EXPECT_STREQ(SourceSpec.c_str(), "C:\\KEEP\\*.ARC");
    EXPECT_EQ(ShellState.initial_mode, static_cast<InitialMode>(9));

    ASSERT_TRUE(resolve_source_spec(c.path));
    EXPECT_STREQ(SourceSpec.c_str(), c.search_spec);
    EXPECT_EQ(ShellState.initial_mode, c.mode);
    EXPECT_STREQ(ListDir.c_str(), c.folder);
  }
}

// A directory part without a leading backslash follows the drive letter,
// so it goes from the drive's current folder (here C:\WORK), not from its
// root nor from the list's folder: what is found, and so the mode, is what
// lies below C:\WORK.
TEST_F(PathsTest, RelativeFolderGoesFromTheDrivesCurrentFolder) {
  write_file(host_c("work/util/sub/b.arc"), "x");
  map_drives(true, "work");
  EXPECT_TRUE(ListDir.assign("C:\\UTIL"));
  ASSERT_TRUE(resolve_source_spec("UTIL\\SUB"));
  EXPECT_STREQ(SourceSpec.c_str(), "C:UTIL\\SUB\\*.ARC");
  EXPECT_EQ(ShellState.initial_mode, InitialMode::FileList);
  EXPECT_STREQ(ListDir.c_str(), "C:UTIL\\SUB");

  // C:\UTIL\DOCS.ARC is at the root's UTIL only: nothing matches here.
  ASSERT_TRUE(resolve_source_spec("UTIL\\DOCS"));
  EXPECT_STREQ(SourceSpec.c_str(), "C:UTIL\\DOCS\\*.ARC");
  EXPECT_EQ(ShellState.initial_mode, InitialMode::NothingMatched);
  ASSERT_TRUE(resolve_source_spec("UTIL\\DOCS.ARC"));
  EXPECT_STREQ(SourceSpec.c_str(), "C:UTIL\\DOCS.ARC");
  EXPECT_EQ(ShellState.initial_mode, InitialMode::ArchiveNamed);
}

TEST_F(PathsTest, ReadOnlyCountsButDirectoriesDoNot) {
  make_dir(host_c("util/dir.arc"));
  write_file(host_c("util/ro.arc"), "x");
  make_unwritable(host_c("util/ro.arc"));
  EXPECT_TRUE(ListDir.assign("C:\\UTIL"));
  ASSERT_TRUE(resolve_source_spec("RO"));
  EXPECT_EQ(ShellState.initial_mode, InitialMode::ArchiveNamed);
  ASSERT_TRUE(resolve_source_spec("DIR"));
  EXPECT_STREQ(SourceSpec.c_str(), "C:\\UTIL\\DIR\\*.ARC");
  EXPECT_EQ(ShellState.initial_mode, InitialMode::NothingMatched);
}

TEST_F(PathsTest, RefusesWhatDoesNotFit) {
  const std::string deep = "C:\\" + std::string(70, 'A');
  EXPECT_TRUE(ListDir.assign(deep.c_str()));
  EXPECT_TRUE(SourceSpec.assign("C:\\KEEP\\*.ARC"));
  ShellState.initial_mode = InitialMode::FileList;
  SourcePath found;
  EXPECT_FALSE(analyse_source_path("LONGNAME.TXT", &found));
  EXPECT_FALSE(resolve_source_spec("LONGNAME.TXT"));
  EXPECT_STREQ(SourceSpec.c_str(), "C:\\KEEP\\*.ARC");
  EXPECT_STREQ(ListDir.c_str(), deep.c_str());
  EXPECT_EQ(ShellState.initial_mode, InitialMode::NothingMatched);
}

TEST(TakeEntryName, CopiesUpToTheFirstBlank) {
  EXPECT_STREQ(take_entry_name("README.TXT      1234   1 Jan 80    9:05").c_str(), "README.TXT");
  EXPECT_STREQ(take_entry_name("ABCDEFGH.ARC    1234   1 Jan 80    9:05").c_str(), "ABCDEFGH.ARC");
}

TEST(JoinPath, BothRootFormsGiveOneBackslash) {
  PathText out;
  ASSERT_TRUE(join_path(&out, "C:\\", "NAME"));
  EXPECT_STREQ(out.c_str(), "C:\\NAME");
  ASSERT_TRUE(join_path(&out, "C:", "NAME"));
  EXPECT_STREQ(out.c_str(), "C:\\NAME");
  ASSERT_TRUE(join_path(&out, "C:\\UTIL", "NAME"));
  EXPECT_STREQ(out.c_str(), "C:\\UTIL\\NAME");
}

}  // namespace
