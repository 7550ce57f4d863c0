// The installed layout: cmake --install into a temporary prefix, the prefix
// moved elsewhere, and mivo started through a symbolic link runs an archive
// job with the tools installed beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/mivo_e2e_support.h"
#include "e2e/tmux_session.h"

namespace fs = std::filesystem;
using namespace mivo_e2e;

namespace {

const std::vector<std::string> kInstalled = {
    "bin/mivo",          "libexec/mivo/mivo-cmd", "libexec/mivo/pkarc", "libexec/mivo/pkxarc",
    "libexec/mivo/list", "share/man/man1/mivo.1.gz", "share/doc/mivo/copyright",
    "share/doc/mivo/changelog.gz", "share/doc/mivo/README.md",
};

bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

TEST(InstallE2E, InstalledMivoRunsAnExtractionWithItsOwnTools) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path.empty());
  const std::string stage = tmp.path + "/stage";
  const std::string prefix = tmp.path + "/opt/mivo";
  // Stripped, as a package ships it: debug information names the source
  // files, which is no path the program uses.
  const std::string install = quote(MIVO_CMAKE_COMMAND) + " --install " + quote(MIVO_BUILD_DIR) +
                              " --prefix " + quote(stage) + " --strip >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  for (const std::string& f : kInstalled) {
    EXPECT_TRUE(fs::is_regular_file(stage + "/" + f)) << f;
    if (f.rfind("share/", 0) != 0) {
      EXPECT_TRUE(executable(stage + "/" + f)) << f;
    }
  }
  // What only the Debian package holds.
  EXPECT_FALSE(fs::exists(stage + "/share/doc/mivo/README.Debian"));
  EXPECT_FALSE(fs::exists(stage + "/share/lintian"));

  // Nothing may lean on where it was built or first installed.
  fs::create_directories(tmp.path + "/opt");
  fs::rename(stage, prefix);
  for (const auto& e : fs::recursive_directory_iterator(prefix)) {
    if (!e.is_regular_file()) continue;
    const std::string bytes = slurp(e.path().string());
    EXPECT_EQ(bytes.find(MIVO_BUILD_DIR), std::string::npos) << e.path();
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizers keep the source file names for their reports.
    EXPECT_EQ(bytes.find(MIVO_SOURCE_DIR "/src"), std::string::npos) << e.path();
#endif
    EXPECT_EQ(bytes.find(stage), std::string::npos) << e.path();
  }
  fs::create_directories(tmp.path + "/bin");
  fs::create_symlink(prefix + "/bin/mivo", tmp.path + "/bin/mivo");

  // The drive, an archive and a destination folder.
  const std::string drive = tmp.path + "/c";
  fs::create_directories(drive + "/arcs");
  fs::create_directories(drive + "/out");
  ASSERT_TRUE(make_archive(drive + "/arcs", "t.arc", {{"ONE.TXT", "one\n"}, {"TWO.TXT", "two two\n"}}));

  // arc as found on PATH, noting the program that runs it (the installed
  // interpreter, which runs its own pkxarc inside itself) and the
  // interpreter that MIVO named.
  const std::string wrap = tmp.path + "/wrap";
  const std::string log = tmp.path + "/arc-callers.txt";
  fs::create_directories(wrap);
  write_file(wrap + "/arc",
             "#!/bin/sh\n"
             "readlink /proc/$PPID/exe >> " +
                 quote(log) +
                 "\n"
                 "echo \"$COMSPEC\" >> " +
                 quote(log) +
                 "\n"
                 "exec /usr/bin/arc \"$@\"\n",
             true);

  TmuxSession session("unset COMSPEC; " + quote(tmp.path + "/bin/mivo") + " t.arc", drive + "/arcs",
                      {"PATH=" + wrap + ":/usr/bin:/bin", "MIVO_DRIVES=C=" + drive});
  ASSERT_TRUE(session.wait_for("ARCHIVE: C:\\ARCS\\T.ARC")) << session.screen_text();
  ASSERT_TRUE(session.wait_for("ONE.TXT"));
  session.send_keys("x");
  ASSERT_TRUE(session.wait_for("DESTINATION OPTIONS:")) << session.screen_text();
  session.send_text("C:\\OUT");
  session.send_keys("Enter");

  EXPECT_TRUE(eventually([&] { return slurp(drive + "/out/one.txt") == "one\n"; })) << session.screen_text();
  EXPECT_FALSE(fs::exists(drive + "/out/two.txt"));
  EXPECT_TRUE(session.wait_for("ARCHIVE: C:\\ARCS\\T.ARC"));

  std::istringstream callers(slurp(log));
  std::string pkxarc, interpreter;
  std::getline(callers, pkxarc);
  std::getline(callers, interpreter);
  EXPECT_EQ(pkxarc, prefix + "/libexec/mivo/mivo-cmd");
  EXPECT_EQ(interpreter, prefix + "/libexec/mivo/mivo-cmd");

  expect_normal_end(session, "Escape");

  // The README's way to uninstall, in a prefix that holds others' files as
  // /usr/local does: every file of the install goes, and every folder it
  // leaves empty; the others' files stay.
  const std::string again = tmp.path + "/local";
  fs::create_directories(again + "/bin");
  fs::create_directories(again + "/share/other");
  write_file(again + "/bin/other", "#!/bin/sh\n", true);
  write_file(again + "/share/other/notes", "kept\n");
  const std::string reinstall = quote(MIVO_CMAKE_COMMAND) + " --install " + quote(MIVO_BUILD_DIR) +
                                " --prefix " + quote(again) + " >/dev/null";
  ASSERT_EQ(std::system(reinstall.c_str()), 0) << reinstall;
  ASSERT_TRUE(fs::is_regular_file(again + "/libexec/mivo/list"));
  std::istringstream readme(slurp(MIVO_SOURCE_DIR "/README.md"));
  std::string line, uninstall;
  while (std::getline(readme, line)) {
    if (line.rfind("    ", 0) != 0 || line.find("install_manifest.txt") == std::string::npos) continue;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"sudo ", ""},
                                   {"build/release/", std::string(MIVO_BUILD_DIR) + "/"}})
      for (size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size()))
        line.replace(at, from.size(), to);
    uninstall += line + "\n";
  }
  ASSERT_NE(uninstall.find("rmdir"), std::string::npos) << uninstall;
  ASSERT_EQ(std::system(("set -e\n" + uninstall).c_str()), 0) << uninstall;
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(again))
    left.push_back(fs::relative(e.path(), again).string() + (e.is_directory() && fs::is_empty(e.path()) ? " (empty)" : ""));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bin", "bin/other", "share", "share/other", "share/other/notes"}));
}

}  // namespace
