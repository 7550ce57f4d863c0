/*
 * Tests the --test command and the Alt-T screen on small archives written into the fixture's
 * drive. The command tests capture both output streams and compare the text and status. The screen
 * tests queue keys first, then run until the key script ends, which leaves the verdict screen
 * standing to be read row by row.
 */
#include "archiver/test_archives.h"
#include "archiver/test_screen.h"

#include <stdio.h>

#include <string>
#include <vector>

#include "archiver/archiver_test_fixture.h"
#include "screen/keyboard.h"

namespace {

class TestArchivesTest : public ArchiverTest {
 protected:
  // A whole archive, one whose second member fails its CRC, and one cut
  // short in its second member.
  void write_three(const std::string& folder) {
    write_file(folder + "/good.arc", arc_bytes({{"ONE.TXT", "first"}, {"TWO.TXT", "second"}}));
    std::string bad = arc_bytes({{"ONE.TXT", "first"}, {"TWO.TXT", "second"}});
    // Index 63 is the first data byte of TWO.TXT: a 29-byte header, the 5 bytes of "first" and a
    // second 29-byte header come before it. One flipped bit leaves both headers readable, so only
    // the CRC fails.
    bad[29 + 5 + 29] ^= 0x01;
    write_file(folder + "/bad.arc", bad);
    std::string cut = arc_bytes({{"ONE.TXT", "first"}, {"TWO.TXT", "second"}});
    // The file now ends inside member 2, while member 1 before it stays complete.
    write_file(folder + "/cut.arc", cut.substr(0, cut.size() - 6));
  }

  struct Run {
    int status;
    std::string out;
    std::string err;
  };
  Run run_command(std::vector<std::string> paths) {
    char* out_text = nullptr;
    char* err_text = nullptr;
    size_t out_size = 0;
    size_t err_size = 0;
    FILE* out_file = open_memstream(&out_text, &out_size);
    FILE* err_file = open_memstream(&err_text, &err_size);
    std::vector<char*> argv;
    // The pointers lead into the strings of paths, which is a copy of its own and outlives the
    // call.
    for (std::string& p : paths) argv.push_back(p.data());
    Run r;
    r.status = test_archives_command(static_cast<int>(argv.size()), argv.data(), out_file, err_file);
    // The streams must be closed before the texts are read: open_memstream sets the pointers and
    // sizes only on a flush or close. The buffers are then the caller's to free.
    fclose(out_file);
    fclose(err_file);
    r.out = out_text;
    r.err = err_text;
    free(out_text);
    free(err_text);
    return r;
  }

  // Runs Alt-T's test up to the screen of verdicts, which then waits for a
  // key that the script does not have.
  void test_until_verdicts() {
    // An exception is the expected end here; a normal return means that some key closed the
    // verdicts.
    try {
      test_listed_archives(FileTags);
      ADD_FAILURE() << "the verdicts were not shown";
    } catch (const KeyScriptEnded&) {
    }
  }
};

TEST_F(TestArchivesTest, TheCommandTellsEachArchiveOfAFolderAndCountsThem) {
  const std::string folder = host_c("arcs");
  write_three(folder);
  write_file(folder + "/Long Name.arc", arc_bytes({{"A.TXT", "a"}}));  // LONGNA~1.ARC
  write_file(folder + "/notes.txt", "no archive");                    // not an archive, by name or bytes
  write_file(folder + "/old.ark", arc_bytes({{"A.TXT", "a"}}));       // CP/M's name
  write_file(folder + "/noext", arc_bytes({{"A.TXT", "a"}}));         // an archive by its bytes
  write_file(folder + "/.hidden.arc", arc_bytes({{"A.TXT", "a"}}));
  make_dir(folder + "/sub.arc");
  // The folder gives six archives, and notes.txt, left out of the folder's list, is tested because
  // it is named itself: seven in all. "Long Name.arc" stands between good and noext because the
  // order follows its DOS name.
  Run r = run_command({folder, folder + "/notes.txt"});
  EXPECT_EQ(r.out,
            folder + "/bad.arc: member 2 (TWO.TXT) fails its CRC\n" +
            folder + "/cut.arc: cut short in member 2 (TWO.TXT)\n" +
            folder + "/good.arc: whole, 2 members\n" +
            folder + "/Long Name.arc: whole, 1 member\n" +
            folder + "/noext: whole, 1 member\n" +
            folder + "/old.ark: whole, 1 member\n" +
            folder + "/notes.txt: not an archive\n"
            "7 archives: 4 whole, 1 damaged, 1 cut short, 1 not an archive, 0 not supported\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
}

TEST_F(TestArchivesTest, TheStatusIsZeroOnlyWhenEveryArchiveIsWhole) {
  write_file(host_c("good.arc"), arc_bytes({{"ONE.TXT", "first"}}));
  Run whole = run_command({host_c("good.arc")});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.out, host_c("good.arc") + ": whole, 1 member\n"
                       "1 archive: 1 whole, 0 damaged, 0 cut short, 0 not an archive, 0 not supported\n");

  // The missing file counts as an archive, so 1 whole of 2 gives status 1.
  Run missing = run_command({host_c("good.arc"), host_c("gone.arc")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "mivo: " + host_c("gone.arc") + ": no such file or directory\n");
  EXPECT_NE(missing.out.find("2 archives: 1 whole, 0 damaged, 0 cut short, 0 not an archive, 0 not supported, 1 unreadable\n"),
            std::string::npos);

  Run usage = run_command({});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.out, "");
  EXPECT_NE(usage.err, "");
}

TEST_F(TestArchivesTest, AltTTestsTheHighlightedArchiveWhenNoneIsTagged) {
  write_three(host_c(""));
  show_file_list("C:", "C:\\*.ARC", 0);  // BAD.ARC, CUT.ARC, GOOD.ARC
  test_until_verdicts();
  // Positions read here are one more than those in the drawing calls: the title is put at row 0,
  // column 31 and read at 1, 32.
  EXPECT_EQ(text(1, 32, 16), "TEST OF ARCHIVES");
  EXPECT_EQ(row(6).substr(2, 50), "BAD.ARC        member 2 (TWO.TXT) fails its CRC   ");
  EXPECT_EQ(row(7).substr(2, 20), std::string(20, ' '));
  EXPECT_EQ(text(2, 58, 12), "WHOLE: 0 of ");
}

TEST_F(TestArchivesTest, AltTTestsTheTaggedArchivesAndEscStopsAfterTheFirst) {
  write_three(host_c(""));
  show_file_list("C:", "C:\\*.ARC", 0);
  tag(FileTags, {1, 2});
  test_until_verdicts();
  EXPECT_EQ(row(6).substr(2, 40), "CUT.ARC        cut short in member 2 (TW");
  EXPECT_EQ(row(7).substr(2, 40), "GOOD.ARC       whole, 2 members         ");
  EXPECT_EQ(text(2, 58, 13), "WHOLE: 1 of 2");

  // Waits in the queue while the first archive is tested and is taken before the second. If it
  // stayed queued, it would close the verdicts and fail the test.
  key(kKeyEsc);
  show_file_list("C:", "C:\\*.ARC", 0);
  // The tags on 1 and 2 still stand, so three archives are asked for, as "1 of 3" below shows.
  tag(FileTags, {0});
  test_until_verdicts();
  EXPECT_EQ(row(6).substr(2, 10), "BAD.ARC   ");
  EXPECT_EQ(row(7).substr(2, 10), std::string(10, ' '));
  EXPECT_EQ(text(4, 47, 25), "STOPPED: 1 of 3 tested   ");
}

TEST_F(TestArchivesTest, TheVerdictsScrollAndEnterGoesBackToTheFileList) {
  std::vector<int> all;
  for (int i = 1; i <= 25; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "a%02d.arc", i);
    write_file(host_c(name), arc_bytes({{"ONE.TXT", "first"}}));
    all.push_back(i - 1);
  }
  show_file_list("C:", "C:\\*.ARC", 0);
  for (int i : all) tag(FileTags, {i});
  // Queued ahead of the test: a key other than Esc does not stop the testing and is read by the
  // verdict screen.
  ext(kScanPgDn);
  test_until_verdicts();
  // 25 lines, 18 rows: a page down shows the last 18.
  EXPECT_EQ(row(6).substr(2, 8), "A08.ARC ");
  EXPECT_EQ(row(23).substr(2, 8), "A25.ARC ");
  EXPECT_EQ(text(2, 58, 15), "WHOLE: 25 of 25");

  key(kKeyEnter);
  test_listed_archives(FileTags);
  EXPECT_EQ(keyboard_pending(), 0);
  EXPECT_NE(row(1).find("DIRECTORY OF ARCHIVED FILES"), std::string::npos);
}

}  // namespace
