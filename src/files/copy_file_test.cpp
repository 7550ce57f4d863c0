#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "dos/pinned.h"
#include "dos/target.h"
#include "files/file_ops.h"
#include "support/fixture.h"
#include "support/unwritable.h"

namespace {

class CopyFileTest : public MivoTest {};

// Every byte value, the DOS end-of-file mark and line ends among them.
std::string bytes(size_t n) {
  std::string s(n, '\0');
  // Seven is odd, so i * 7 runs through all 256 values. The slow i / 251 keeps the pattern from
  // repeating every 256 bytes: byte 0 is 0 but byte 256 is 1, so a block that was repeated or
  // misplaced would show.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return s;
}

int64_t mtime_of(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : -1;
}

TEST_F(CopyFileTest, CopiesEveryByteAroundTheBlockSize) {
  // The copy works in blocks of 10000: nothing to read, one byte short of a block, a block
  // exactly, one byte left for a second block, and two and a half blocks.
  for (size_t size : {0u, 1u, 9999u, 10000u, 10001u, 25000u}) {
    SCOPED_TRACE(size);
    std::string data = bytes(size);
    write_file(host_c("src.bin"), data);
    ASSERT_EQ(copy_file("C:\\SRC.BIN", "C:\\DST.BIN"), 0);
    EXPECT_EQ(read_file(host_c("dst.bin")), data);
    EXPECT_EQ(read_file(host_c("src.bin")), data);
    // Removed so that the next size makes a new file again instead of replacing one.
    std::remove(host_c("dst.bin").c_str());
  }
}

TEST_F(CopyFileTest, CarriesTheDateAndTimeOverAlsoForAnEmptySource) {
  // The second is even because DOS stamps count in steps of two; 23 would come back as 22.
  int64_t stamp = local_time(1994, 3, 15, 13, 47, 22);
  for (const char* content : {"", "some text"}) {
    SCOPED_TRACE(content);
    write_file(host_c("src.txt"), content, stamp);
    ASSERT_EQ(copy_file("C:\\SRC.TXT", "C:\\DST.TXT"), 0);
    EXPECT_EQ(read_file(host_c("dst.txt")), content);
    EXPECT_EQ(mtime_of(host_c("dst.txt")), stamp);
    std::remove(host_c("dst.txt").c_str());
  }
}

TEST_F(CopyFileTest, CutsALongerDestinationToTheCopiedLength) {
  write_file(host_c("src.txt"), "short");
  write_file(host_c("dst.txt"), std::string(30000, 'X'));
  chmod(host_c("dst.txt").c_str(), 0640);
  ASSERT_EQ(copy_file("C:\\SRC.TXT", "C:\\DST.TXT"), 0);
  EXPECT_EQ(read_file(host_c("dst.txt")), "short");
  struct stat st;
  ASSERT_EQ(stat(host_c("dst.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the new file takes the old one's permissions
  // The full listing also proves that the temporary file written beside the destination is gone.
  EXPECT_EQ(names_in(host_c("")), (std::vector<std::string>{"dst.txt", "src.txt"}));
}

TEST_F(CopyFileTest, ADestinationThroughALinkIsWrittenInTheFileItPointsTo) {
  write_file(host_c("src.txt"), "new");
  write_file(host_c("real.txt"), "old");
  // The link is relative, so it resolves inside its own folder. Giving the finished copy the name
  // link.txt would replace the link by a plain file and leave real.txt old.
  std::filesystem::create_symlink("real.txt", host_c("link.txt"));
  ASSERT_EQ(copy_file("C:\\SRC.TXT", "C:\\LINK.TXT"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(host_c("link.txt")));
  EXPECT_EQ(read_file(host_c("real.txt")), "new");
}

TEST_F(CopyFileTest, CopiesAReadOnlySourceButNotOntoAReadOnlyDestination) {
  write_file(host_c("ro.txt"), "read only");
  make_unwritable(host_c("ro.txt"));
  ASSERT_EQ(copy_file("C:\\RO.TXT", "C:\\COPY.TXT"), 0);
  EXPECT_EQ(read_file(host_c("copy.txt")), "read only");

  write_file(host_c("src.txt"), "new");
  EXPECT_EQ(copy_file("C:\\SRC.TXT", "C:\\RO.TXT"), -1);
  EXPECT_EQ(read_file(host_c("ro.txt")), "read only");
  EXPECT_EQ(out, "");
}

TEST_F(CopyFileTest, MissingDestinationFolderGivesMinusOneAndCreatesNothing) {
  write_file(host_c("src.txt"), "data");
  // The source opens, but no new file can be made in a folder that is not there, and the folder is
  // not created for it.
  EXPECT_EQ(copy_file("C:\\SRC.TXT", "C:\\NOSUCH\\DST.TXT"), -1);
  EXPECT_FALSE(exists(host_c("nosuch")));
  EXPECT_EQ(read_file(host_c("src.txt")), "data");
}

// A source that cannot be opened or read is the caller's to report; the
// program goes on and nothing is written.
TEST_F(CopyFileTest, ASourceThatCannotBeReadIsReportedAndWritesNothing) {
  EXPECT_EQ(copy_file("C:\\NOSUCH.TXT", "C:\\DST.TXT"), kCopyUnreadable);
  EXPECT_FALSE(exists(host_c("dst.txt")));

  // Reading /proc/self/mem at offset 0 fails with EIO.
  std::string map = "C=" + root + "/c;E=/proc/self";
  std::string error;
  ASSERT_TRUE(dos_set_drives(map.c_str(), (root + "/c").c_str(), &error)) << error;
  DosPinned from;
  DosTarget to;
  ASSERT_TRUE(dos_pin("E:\\MEM", &from));
  ASSERT_TRUE(dos_target_typed("C:\\DST.BIN", &to));
  int reason = 0;
  EXPECT_EQ(copy_pinned_file(from, to, &reason), kCopyUnreadable);
  EXPECT_EQ(reason, EIO);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(names_in(host_c("")).empty());
}

// A full disk, made with a file size limit; SIGXFSZ ignored so that the
// write comes back short instead of killing the process.
class FileSizeLimit {
 public:
  // Lowers the soft limit and keeps the hard one, so the old value can be put back without
  // privileges. The signal is ignored before the limit takes hold.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  // Undone in the same safe order: the limit goes up first, so no write can meet it with the old
  // handler back in place.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  struct rlimit saved_;
  sighandler_t old_handler_;
};

// A full disk is reported, and neither the source nor a file that the copy
// was to replace has lost a byte; no partial copy is left. A file with a
// second name is written in place, so its space is reserved first.
TEST_F(CopyFileTest, AFullDiskIsReportedAndLosesNothing) {
  std::string data = bytes(30000);
  std::string old = bytes(20000).substr(100);
  write_file(host_c("src.bin"), data);
  for (const char* existing : {"", "file", "linked file"}) {
    SCOPED_TRACE(existing);
    out.clear();
    std::remove(host_c("twin.bin").c_str());
    if (existing[0] != '\0') write_file(host_c("dst.bin"), old);
    if (existing[0] == 'l') std::filesystem::create_hard_link(host_c("dst.bin"), host_c("twin.bin"));
    int16_t result;
    {
      FileSizeLimit limit(15000);
      result = copy_file("C:\\SRC.BIN", "C:\\DST.BIN");
    }
    EXPECT_EQ(result, kCopyUnwritten);
    EXPECT_EQ(out, "");
    EXPECT_EQ(read_file(host_c("src.bin")), data);
    if (existing[0] == '\0') {
      EXPECT_EQ(names_in(host_c("")), std::vector<std::string>{"src.bin"});
    } else {
      EXPECT_EQ(read_file(host_c("dst.bin")), old);
      std::vector<std::string> left{"dst.bin", "src.bin"};
      if (existing[0] == 'l') {
        EXPECT_EQ(read_file(host_c("twin.bin")), old);
        left.push_back("twin.bin");
      }
      EXPECT_EQ(names_in(host_c("")), left);
    }
  }
}

}  // namespace
