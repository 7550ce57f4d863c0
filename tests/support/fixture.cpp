/*
 * Puts the program's global state into a known condition before each test and detaches the test's
 * hooks afterwards. SetUp builds the folder and maps the drives, resets screen and keyboard, then
 * installs the output capture, the clock and the sleep that returns at once; TearDown takes these
 * hooks out before it removes the folder. Tests queue keys, run program code and read back video
 * memory, files or the captured output. The clock's counters are shared by the whole process, so
 * SetUp must set them again for each test.
 */
#include "support/fixture.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dos/drives.h"
#include "dos/exit.h"
#include "dos/time.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "screen/window.h"
#include "state/globals.h"
#include "support/unwritable.h"

namespace fs = std::filesystem;

namespace {

int32_t clock_now = 0;  // hundredths since midnight
int32_t first_read = -1;
int32_t last_read = -1;

// Gives the time before it advances, so the first read after set_clock is exactly the time set.
// 12:34:10 is 4525000 hundredths, which splits back into 12, 34, 10 and 0; the next read gives
// 12:34:10.10. The remainder wraps midnight to 0.
DosTime test_clock() {
  if (first_read < 0) first_read = clock_now;
  last_read = clock_now;
  const int32_t t = clock_now;
  clock_now = (clock_now + 10) % (24 * 360000);
  return {t / 360000, t / 6000 % 60, t / 100 % 60, t % 100};
}

void no_sleep(long /*microseconds*/) {}

}  // namespace

void MivoTest::set_clock(int hour, int minute, int second) {
  clock_now = hour * 360000 + minute * 6000 + second * 100;
}

// Three reads at 100, 110 and 120 give 20, the distance and not the number of reads; one read or
// none gives 0. The result holds only if the clock neither passed midnight nor was set in between.
int MivoTest::paused() { return last_read - first_read; }

void MivoTest::forget_pauses() { first_read = last_read = -1; }

void MivoTest::SetUp() {
  root = make_test_folder("mivo-test-");
  ASSERT_FALSE(root.empty());
  fs::create_directories(root + "/c");
  fs::create_directories(root + "/d");
  map_drives(false, "");
  video_reset();
  wn_reset();
  console_reset();
  keyboard_script_begin();
  out.clear();
  // The console gets the address of a member, so TearDown has to detach it before the fixture is
  // destroyed.
  console_capture(&out);
  sound_quiet(true);
  sound_reset_beep_count();
  set_clock(12, 34, 10);
  forget_pauses();
  dos_set_clock(test_clock);
  start_test_host_clock();
  sound_set_sleep(no_sleep);
  reset_globals();
}

void MivoTest::TearDown() {
  keyboard_script_end();
  console_capture(nullptr);
  dos_set_clock(nullptr);
  stop_test_host_clock();
  sound_set_sleep(nullptr);
  // Read-only files and folders must not keep the folder alive.
  free_unwritable(root);
  remove_test_folder(root);
}

// With true and "work" the map is C=root/c;D=root/d and the working directory root/c/work. SetUp
// creates the d folder in any case, but D: exists for the program only when asked for here.
void MivoTest::map_drives(bool with_d, const std::string& cwd_rel) {
  std::string map = "C=" + root + "/c";
  if (with_d) map += ";D=" + root + "/d";
  std::string cwd = root + "/c" + (cwd_rel.empty() ? "" : "/" + cwd_rel);
  std::string error;
  ASSERT_TRUE(dos_set_drives(map.c_str(), cwd.c_str(), &error)) << error;
}

std::string MivoTest::host_c(const std::string& rel) const { return root + "/c/" + rel; }
std::string MivoTest::host_d(const std::string& rel) const { return root + "/d/" + rel; }

void MivoTest::write_file(const std::string& host_path, const std::string& content, int64_t mtime) {
  fs::create_directories(fs::path(host_path).parent_path());
  std::ofstream f(host_path, std::ios::binary | std::ios::trunc);
  f << content;
  // Closed before the time is set, since a later flush would stamp the file with the current time
  // again. An mtime of 0 leaves the time as written.
  f.close();
  if (mtime != 0) {
    struct utimbuf t = {static_cast<time_t>(mtime), static_cast<time_t>(mtime)};
    utime(host_path.c_str(), &t);
  }
}

// A file that cannot be opened reads as an empty string; use exists() to tell it from an empty
// file.
std::string MivoTest::read_file(const std::string& host_path) const {
  std::ifstream f(host_path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool MivoTest::exists(const std::string& host_path) const {
  struct stat st;
  // lstat does not follow links, so a symbolic link whose target is gone still counts as existing.
  return lstat(host_path.c_str(), &st) == 0;
}

void MivoTest::make_dir(const std::string& host_path) { fs::create_directories(host_path); }

void MivoTest::keys(const char* t) { keyboard_push_text(t); }
void MivoTest::key(int byte) { keyboard_push(byte); }
void MivoTest::ext(int scan) { keyboard_push_ext(scan); }

std::string MivoTest::row(int r) const { return video_row_text(r); }
std::string MivoTest::text(int r, int c, int n) const { return video_text(r, c, n); }
uint8_t MivoTest::attr(int r, int c) const { return video_attr(r, c); }

void MivoTest::set_modes(std::initializer_list<ShellMode> levels) {
  ShellState.modes = {};
  for (ShellMode m : levels) enter_mode(m);
}

std::vector<ShellMode> MivoTest::modes() {
  const ModeStack& m = ShellState.modes;
  // Only the first depth entries of the array are in use.
  return std::vector<ShellMode>(m.levels, m.levels + m.depth);
}

// Only ProgramExit is caught; any other exception passes on to the caller. If f returns normally,
// the test is marked failed and the result is -1.
int MivoTest::exit_status(const std::function<void()>& f) {
  try {
    f();
  } catch (const ProgramExit& e) {
    return e.status;
  }
  ADD_FAILURE() << "the program did not end";
  return -1;
}

bool is_work_folder_name(const std::string& name, bool upper) {
  if (name.size() != 8 || name[0] != '@') return false;
  for (size_t i = 1; i < 8; ++i) {
    const char ch = name[i];
    // Digits pass in either case: "@1234567" matches both ways, "@ab12cd3" only with upper false.
    if (!std::isdigit(static_cast<unsigned char>(ch)) && !(upper ? ch >= 'A' && ch <= 'Z' : ch >= 'a' && ch <= 'z'))
      return false;
  }
  return true;
}

std::vector<std::string> work_folders_in(const std::string& host_dir) {
  std::vector<std::string> found;
  std::error_code ignored;
  // With the error code given, a folder that cannot be opened yields an empty list instead of an
  // exception. The order of the names is unspecified.
  for (const auto& e : std::filesystem::directory_iterator(host_dir, ignored)) {
    std::string n = e.path().filename().string();
    if (is_work_folder_name(n, false)) found.push_back(n);
  }
  return found;
}
