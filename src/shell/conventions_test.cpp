// What a Linux user expects of MIVO beyond the DOS screens: bad input is a
// message and MIVO goes on, the options of a Linux program, a file named on
// the command line opened by what it holds, Alt-I's window.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "screen/sound.h"
#include "screen/video.h"
#include "screen/window.h"
#include "shell/options.h"
#include "shell/shell_test_support.h"

namespace {

using Conventions = ShellTest;

// Enter on a file called .ARC that holds none: a message naming it and the
// reason, and the same list with its tags and bar.
TEST_F(Conventions, EnterOnAFileThatHoldsNoArchiveKeepsTheList) {
  const struct {
    const char* bytes;
    size_t size;
    const char* message;
  } cases[] = {
      {"just some notes\n", 16, " ARCHIVE C:\\B.ARC CONTAINS NO FILES (not an archive)"},
      {"", 0, " ARCHIVE C:\\B.ARC CONTAINS NO FILES (empty file)"},
      {"\x1a\x00", 2, " ARCHIVE C:\\B.ARC CONTAINS NO FILES (an archive without members)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    reset_globals();
    video_reset();
    wn_reset();
    keyboard_script_begin();
    make_archives(host_c(""), 3);
    write_file(host_c("b.arc"), std::string(c.bytes, c.size));
    sound_reset_beep_count();
    keys("T   ");  // A00 tagged, the bar on B.ARC
    key(13);
    start({});
    EXPECT_EQ(sound_beep_count(), 1);
    EXPECT_EQ(beep_row(4), padded(c.message));
    EXPECT_EQ(beep_attr(4, 2), 0x4E);
    EXPECT_EQ(modes(), std::vector<ShellMode>{ShellMode::FileList});
    EXPECT_STREQ(SourceSpec.c_str(), "C:\\*.ARC");
    EXPECT_EQ(ListView.count, 4);
    EXPECT_EQ(ListView.selected, 3);
    EXPECT_EQ(ShellState.tagged_count, 1);
    EXPECT_EQ(FileTags.flags[0], 1);
    EXPECT_EQ(text(4, 17, 43), "   Filename       Size       Date      Time");
    EXPECT_EQ(text(9, 18, 5), "B.ARC");
    EXPECT_EQ(attr(9, 18), 0x4B);
    std::remove(host_c("b.arc").c_str());
  }
}

// Deleting the last file leaves an empty list that says so; C still
// leads elsewhere, and nothing else acts on the empty list.
TEST_F(Conventions, DeletingTheLastFileLeavesAnEmptyList) {
  make_archives(host_c(""), 1);
  make_archives(host_c("more"), 2);
  sound_reset_beep_count();
  keys("DY");
  start({});
  EXPECT_FALSE(exists(host_c("a00.arc")));
  EXPECT_EQ(beep_row(4), padded(" Sorry!  I can't find any files that match 'C:\\*.ARC' (no file matches)"));
  EXPECT_EQ(text(2, 58, 14), "QTY FILES: 0  ");
  EXPECT_EQ(text(6, 17, 45), std::string(45, ' '));  // no bar
  EXPECT_EQ(attr(6, 17), 0x03);

  keys("TD");
  ext(kScanAltD);
  ext(kScanAltM);
  keys("C\\MORE\r");
  step(FileTags);
  EXPECT_STREQ(SourceSpec.c_str(), "C:\\MORE\\*.ARC");
  EXPECT_EQ(text(2, 58, 14), "QTY FILES: 2  ");
  EXPECT_EQ(ShellState.tagged_count, 0);
}

// Deleting the last member of an archive leaves its list empty with the
// reason, instead of ending MIVO; Esc goes back to the file list.
TEST_F(Conventions, DeletingTheLastMemberLeavesAnEmptyArchiveList) {
  write_file(host_c("one.arc"), stored_arc({{"ONLY.TXT", "x"}}));
  // A PKARC that empties the archive as arc does: it removes the file.
  const std::string script = root + "/comspec.sh";
  write_file(script, "#!/bin/sh\nrm -f '" + host_c("one.arc") + "'\n");
  chmod(script.c_str(), 0755);
  setenv("COMSPEC", script.c_str(), 1);
  key(13);
  keys("DY");
  start({});
  unsetenv("COMSPEC");
  EXPECT_EQ(beep_row(4), padded(" - UNABLE TO OPEN ARCHIVE C:\\ONE.ARC - (no such file or directory)"));
  EXPECT_EQ(modes(), (std::vector<ShellMode>{ShellMode::FileList, ShellMode::Archive}));
  EXPECT_EQ(ListView.count, 0);
  EXPECT_EQ(text(6, 8, 12), std::string(12, ' '));
  key(27);
  step(MemberTags);
  EXPECT_EQ(modes(), std::vector<ShellMode>{ShellMode::FileList});
}

// A file named on the command line opens by what it holds; a folder
// without archives is an empty list; a file that is no archive, or a FIFO,
// is a bad argument that ends MIVO with the reason and status 1.
TEST_F(Conventions, ANamedFileOpensByWhatItHolds) {
  write_file(host_c("arc-method3"), stored_arc({{"INSIDE.TXT", "in"}}));
  make_dir(host_c("empty"));
  write_file(host_c("notes"), "plain text");
  ASSERT_EQ(mkfifo(host_c("pipe").c_str(), 0644), 0);

  start({"ARC-ME~1"});
  EXPECT_STREQ(SourceSpec.c_str(), "C:\\ARC-ME~1");
  EXPECT_EQ(modes(), std::vector<ShellMode>{ShellMode::Archive});
  EXPECT_EQ(text(6, 8, 10), "INSIDE.TXT");

  reset_globals();
  start({"EMPTY"});
  EXPECT_STREQ(SourceSpec.c_str(), "C:\\EMPTY\\*.ARC");
  EXPECT_EQ(text(2, 58, 14), "QTY FILES: 0  ");

  const struct {
    const char* arg;
    const char* message;
  } bad[] = {
      {"NOTES", "ARCHIVE C:\\NOTES CONTAINS NO FILES (not an archive)"},
      {"PIPE", "- UNABLE TO OPEN ARCHIVE C:\\PIPE - (not a regular file)"},
      {"NOSUCH.ARC", "- UNABLE TO OPEN ARCHIVE C:\\NOSUCH.ARC - (no such file or directory)"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.arg);
    reset_globals();
    out.clear();
    EXPECT_EQ(run({b.arg}), 1);
    EXPECT_EQ(out, std::string("\x1b[=3h---- MIVO 3.0 ----\n") + b.message + "\n");
  }
}

// ---------------------------------------------------------------- options

struct OptionCase {
  std::vector<const char*> argv;  // after "mivo"
  int status;                     // of the run; -1: no run, the shell starts
  const char* error;              // the one line on standard error, "" for none
  std::vector<std::string> operands;
};

TEST(CommandOptions, EachOptionAsAUserTypesIt) {
  const OptionCase cases[] = {
      {{}, -1, "", {}},
      {{"docs.arc"}, -1, "", {"docs.arc"}},
      {{"r"}, -1, "", {"r"}},
      {{"--", "-odd.arc"}, -1, "", {"-odd.arc"}},
      {{"--", "--help"}, -1, "", {"--help"}},
      {{"-h"}, 0, "", {}},
      {{"--help"}, 0, "", {}},
      {{"-V"}, 0, "", {}},
      {{"--version"}, 0, "", {}},
      {{"--vers"}, 0, "", {}},  // a long option may be cut while it stays one
      {{"-x"}, 2, "mivo: unknown option '-x'; try 'mivo --help'", {}},
      {{"--bogus"}, 2, "mivo: unknown option '--bogus'; try 'mivo --help'", {}},
      {{"--bogus=1", "a"}, 2, "mivo: unknown option '--bogus'; try 'mivo --help'", {}},
      {{"docs", "-q"}, 2, "mivo: unknown option '-q'; try 'mivo --help'", {}},
      {{"--find"}, 2, "mivo: option '--find' needs a value; try 'mivo --help'", {}},
      {{"-h", "-V"}, 2, "mivo: -h and -V do not go together; try 'mivo --help'", {}},
      {{"--test"}, 2, "", {}},  // nothing to test
      // A path that is not there is a wrong command line for --find.
      {{"--find", "*.TXT", "no-such.arc"}, 2, "", {"no-such.arc"}},
  };
  for (const OptionCase& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("mivo")};
    std::string shown = "mivo";
    for (const char* a : c.argv) {
      argv.push_back(const_cast<char*>(a));
      shown += std::string(" ") + a;
    }
    SCOPED_TRACE(shown);
    argv.push_back(nullptr);
    CommandLine line = read_command_options(static_cast<int>(argv.size()) - 1, argv.data());
    EXPECT_EQ(line.error, c.error);
    if (*c.error != '\0') {
      EXPECT_EQ(line.run, nullptr);
      continue;
    }
    EXPECT_EQ(line.operands, c.operands);
    if (c.status < 0) {
      EXPECT_EQ(line.run, nullptr);
      continue;
    }
    ASSERT_NE(line.run, nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(line.run(line), c.status);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    if (line.option == "-h" || line.option == "--help") {
      EXPECT_EQ(out, usage_text());
    } else if (line.option == "-V" || line.option == "--version") {
      EXPECT_EQ(out, std::string("mivo ") + MIVO_VERSION + "\n");
    } else if (line.option == "--test") {
      EXPECT_EQ(out, "");
      EXPECT_EQ(err, "mivo: --test needs a file or folder to test\n");
    } else if (line.option == "--find") {
      EXPECT_EQ(out, "");
      EXPECT_EQ(err, "mivo: no-such.arc: no such file or folder\n");
    } else {
      ADD_FAILURE() << "no expectation for " << line.option;
    }
  }
}

// ---------------------------------------------------------------- Alt-I

// The screen rows of the open Alt-I window: its text between the borders.
std::vector<std::string> window_rows() {
  std::vector<std::string> rows;
  for (int r = 0; r < kScreenRows; ++r) {
    std::string s = video_row_text(r);
    if (s.size() > 79 && s[1] == '\xB3' && s[78] == '\xB3') rows.push_back(s.substr(2, 76));
  }
  return rows;
}

// Is there a row whose text, after the blank column inside the border,
// begins so?
bool has_row(const std::vector<std::string>& rows, const std::string& start) {
  for (const std::string& r : rows)
    if (r.compare(1, start.size(), start) == 0) return true;
  return false;
}

TEST_F(Conventions, AltIShowsTheHostFileBehindAnAlias) {
  make_archives(host_c(""), 1);
  write_file(host_c("Long Name Archive.arc"), stored_arc({{"A.TXT", "a"}}), local_time(2021, 3, 4, 5, 6, 8));
  chmod(host_c("Long Name Archive.arc").c_str(), 0640);
  key(' ');  // A00.ARC, then LONGNA~1.ARC
  ext(kScanAltI);
  keys("q");  // only Esc closes it
  start({});
  const std::vector<std::string> rows = window_rows();
  EXPECT_TRUE(has_row(rows, "DOS name     C:\\LONGNA~1.ARC")) << testing::PrintToString(rows);
  EXPECT_TRUE(has_row(rows, "Host path    " + host_c("Long Name Archive.arc").substr(0, 63)));
  EXPECT_TRUE(has_row(rows, "Size         " + std::to_string(stored_arc({{"A.TXT", "a"}}).size()) + " bytes"));
  EXPECT_TRUE(has_row(rows, "Mode         -rw-r-----  (0640)"));
  EXPECT_TRUE(has_row(rows, "Modified     2021-03-04 05:06:08"));
  EXPECT_TRUE(has_row(rows, "Owner"));
  EXPECT_NE(rows.at(0).find(" ENTRY DETAILS "), std::string::npos);

  // Esc puts back the list as it was.
  reset_globals();
  video_reset();
  wn_reset();
  keyboard_script_begin();
  key(' ');
  start({});
  const VideoMemory before = Video;
  ext(kScanAltI);
  key(27);
  step(FileTags);
  EXPECT_TRUE(window_rows().empty());
  EXPECT_EQ(std::memcmp(before.cells, Video.cells, sizeof Video.cells), 0);
  EXPECT_EQ(text(7, 18, 12), "LONGNA~1.ARC");
  EXPECT_EQ(modes(), std::vector<ShellMode>{ShellMode::FileList});
}

TEST_F(Conventions, AltIShowsAMembersStoredHeader) {
  // Second member: a code page name, 3 bytes stored, its CRC as the header holds it.
  const std::string first = stored_arc({{"FIRST.TXT", "12345"}});
  std::string bytes = stored_arc({{"FIRST.TXT", "12345"}, {"CAF\x82.TXT", "abc"}});
  const size_t second = first.size() - 2;
  bytes[second + 23] = '\xEF';
  bytes[second + 24] = '\xBE';
  write_file(host_c("two.arc"), bytes);
  key(13);
  ext(kScanDown);
  ext(kScanAltI);
  start({});
  const std::vector<std::string> rows = window_rows();
  EXPECT_TRUE(has_row(rows, "Archive      C:\\TWO.ARC")) << testing::PrintToString(rows);
  EXPECT_TRUE(has_row(rows, "Stored name  CAF\x82.TXT"));
  EXPECT_TRUE(has_row(rows, "Method       2, stored"));
  EXPECT_TRUE(has_row(rows, "Packed       3 bytes"));
  EXPECT_TRUE(has_row(rows, "Unpacked     3 bytes"));
  EXPECT_TRUE(has_row(rows, "Date         2020-01-02 10:30:00"));
  EXPECT_TRUE(has_row(rows, "CRC-16       BEEF"));
  // The first member's header and data, less the end marker, come before.
  EXPECT_TRUE(has_row(rows, "Place        member 2 of 2, header at byte " + std::to_string(second)));
}

}  // namespace
