// What the tests of the tools share: a temporary root with the drives C:
// and D: and a bin/ folder for fake programs, one way to run a program in
// C:\WORK and see what it did, and a few helpers on bytes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/unwritable.h"
#include "dos/drives.h"
#include "support/temp_folder.h"

namespace tools_test {

// How a program ended: its exit status, or 1000 + the signal that ended it.
struct Ran {
  int status = -1;
  std::string out, err;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Bytes that do not pack, so that arc stores them as they are.
inline std::string noise(size_t size, uint32_t seed = 2463534242u) {
  std::string bytes;
  uint32_t x = seed;
  while (bytes.size() < size) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes.push_back(static_cast<char>(x));
  }
  return bytes;
}

constexpr size_t kHeaderSize = 29;  // a member header of method 2 and later

// The header positions of an archive's members (the first at its marker).
inline std::vector<size_t> member_positions(const std::string& bytes) {
  std::vector<size_t> at;
  size_t p = bytes.find('\x1A');
  while (p + kHeaderSize <= bytes.size() && bytes[p] == '\x1A' && bytes[p + 1] != 0) {
    at.push_back(p);
    uint32_t packed = 0;
    for (int k = 3; k >= 0; --k) packed = packed << 8 | static_cast<uint8_t>(bytes[p + 15 + k]);
    p += kHeaderSize + packed;
  }
  return at;
}

// The root and the runner. The fixtures differ only in how their programs
// start, which their Style says.
class ToolFixture : public ::testing::Test {
 protected:
  struct Style {
    const char* name;          // in the temporary folder's name
    bool bin_first = true;     // bin/ goes first on PATH
    bool own_group = false;    // its own process group, so a Ctrl-C can reach it all
    bool one_output = false;   // standard output goes into err along with standard error
    bool ignore_xfsz = true;   // past the file-size limit writes fail with EFBIG, else SIGXFSZ ends the writer
  };
  explicit ToolFixture(Style style) : style_(style) {}

  void SetUp() override {
    root = make_test_folder(std::string("mivo-") + style_.name + "-");
    ASSERT_FALSE(root.empty());
    for (const char* dir : {"/c/work", "/c/out", "/d", "/bin"}) std::filesystem::create_directories(root + dir);
    drives = "C=" + root + "/c;D=" + root + "/d";
    std::string error;
    ASSERT_TRUE(dos_set_drives(drives.c_str(), host("work").c_str(), &error)) << error;
  }
  void TearDown() override {
    free_unwritable(root);
    remove_test_folder(root);
  }

  std::string host(const std::string& rel) const { return root + "/c/" + rel; }
  std::string host_d() const { return root + "/d"; }
  static std::string tool(const char* name) { return std::string(MIVO_TOOLS_DIR) + "/" + name; }

  // A shell script in bin/.
  void fake_program(const std::string& name, const std::string& script) const {
    put(root + "/bin/" + name, "#!/bin/sh\n" + script);
    std::filesystem::permissions(root + "/bin/" + name, std::filesystem::perms::owner_all);
  }

  // Starts a program in C:\WORK with the drives mapped, standard input from
  // /dev/null and the file-size limit when one is set; env goes in last.
  pid_t start(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {}) {
    const std::string out_file = root + "/stdout", err_file = root + "/stderr", work = host("work");
    const char* inherited = std::getenv("PATH");
    const std::string path = root + "/bin:" + (inherited != nullptr ? inherited : "");
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      if (style_.own_group) setpgid(0, 0);
      int in = open("/dev/null", O_RDONLY);
      int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int out = style_.one_output ? err : open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      if (chdir(work.c_str()) != 0) _exit(126);
      if (file_size_limit > 0) {
        if (style_.ignore_xfsz) signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {file_size_limit, file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      setenv("MIVO_DRIVES", drives.c_str(), 1);
      if (style_.bin_first) setenv("PATH", path.c_str(), 1);
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      execv(args[0], args.data());
      _exit(127);
    }
    return pid;
  }
  Ran finish(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    Ran r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 1000 + WTERMSIG(st);
    if (!style_.one_output) r.out = read_file(root + "/stdout");
    r.err = read_file(root + "/stderr");
    return r;
  }
  Ran run(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {}) {
    return finish(start(std::move(argv), env));
  }

  // A command line exactly as MIVO hands it to COMSPEC.
  pid_t start_cmd(const std::string& line, const std::map<std::string, std::string>& env = {}) {
    return start({tool("mivo-cmd"), "/c", line}, env);
  }
  Ran cmd(const std::string& line, const std::map<std::string, std::string>& env = {}) {
    return finish(start_cmd(line, env));
  }
  void make_archive(const std::string& line) {
    Ran r = cmd(line);
    ASSERT_EQ(r.status, 0) << line << "\n" << r.out << r.err;
  }

  std::string root;
  std::string drives;
  rlim_t file_size_limit = 0;  // for the programs run, 0: none

 private:
  Style style_;
};

}  // namespace tools_test
