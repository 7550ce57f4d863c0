/*
 * Reads environment variables, treating empty as unset, and finds the running executable and the
 * tools folder relative to it. dos_default_comspec combines these to fill in COMSPEC.
 */
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "dos/environment.h"

const char* dos_getenv(const char* name) {
  const char* v = name != nullptr ? getenv(name) : nullptr;
  return v != nullptr && v[0] != '\0' ? v : nullptr;
}

std::string dos_tools_dir(const char* self_exe) {
  namespace fs = std::filesystem;
  fs::path exe = self_exe != nullptr ? self_exe : "";
  char buf[PATH_MAX];
  // Links are resolved first, so a program started through a link finds the tools beside its real
  // location. If that fails, a relative path is joined to the working directory.
  if (self_exe != nullptr && realpath(self_exe, buf) != nullptr) {
    exe = buf;
  } else if (exe.is_relative()) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) != nullptr) exe = fs::path(cwd) / exe;
  }
  fs::path tools = (exe.parent_path() / MIVO_TOOLS_FROM_BIN).lexically_normal();
  std::string text = tools.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

void dos_default_comspec(const char* self_exe) {
  if (dos_getenv("COMSPEC") != nullptr) return;
  std::string cmd = dos_tools_dir(self_exe) + "/mivo-cmd";
  setenv("COMSPEC", cmd.c_str(), 1);
}

std::string dos_self_executable() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink writes no terminator, so the string is built from the length n.
  if (n <= 0) return "";
  return std::string(buf, static_cast<size_t>(n));
}
