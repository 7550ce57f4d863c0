#include <unistd.h>

#include <cstdio>

#include "tools/tools.h"

namespace {

bool is_switch_c(const char* arg) { return (arg[0] == '/' || arg[0] == '-') && (arg[1] == 'c' || arg[1] == 'C') && arg[2] == '\0'; }

int bad_command() {
  std::fflush(stdout);
  std::fprintf(stderr, "Bad command or file name\n");
  return 1;
}

// MIVO's own pkarc runs inside the interpreter: one program start less for
// every addition, the same code and arguments.
bool is_own_pkarc(const std::string& program, const std::string& own) { return program == own + "/pkarc"; }
bool is_own_pkxarc(const std::string& program, const std::string& own) { return program == own + "/pkxarc"; }

}  // namespace

int run_mivo_cmd(int argc, char** argv) {
  if (argc != 3 || !is_switch_c(argv[1])) {
    std::fprintf(stderr, "usage: mivo-cmd /c LINE\n");
    return 2;
  }
  std::vector<std::string> words = split_blanks(argv[2]);
  if (words.empty()) return 0;

  std::vector<std::string> folders = {own_folder()};
  for (const std::string& f : path_folders()) folders.push_back(f);
  std::string program = find_command(words[0], folders);
  if (program.empty()) return bad_command();
  // The interpreter would only wait for the program and pass its status
  // on, so the program takes its place.
  words[0] = program;
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  if (is_own_pkarc(program, folders[0])) return run_pkarc(static_cast<int>(words.size()), args.data());
  if (is_own_pkxarc(program, folders[0])) return run_pkxarc(static_cast<int>(words.size()), args.data());
  std::fflush(stdout);
  execv(program.c_str(), args.data());
  return bad_command();
}
