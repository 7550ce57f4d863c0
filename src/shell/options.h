// The command line as a Linux program reads it: getopt_long options first,
// then what is left for the shell itself.
#pragma once

#include <string>
#include <vector>

// What the options asked for; operands are the words that are no option
// (after "--" too), and argument the value of an option that takes one.
struct CommandLine {
  int (*run)(const CommandLine& line) = nullptr;  // nullptr: start the shell
  std::string option;                             // as typed: "--find", "-h"
  std::string argument;
  std::vector<std::string> operands;
  std::string error;  // one line for standard error; set, the status is 2
};

// Reads the options of argv with getopt_long. An unknown option, or one
// without its value, gives error and no run.
CommandLine read_command_options(int argc, char** argv);

// The status of a wrong command line (unknown option, missing value).
constexpr int kUsageStatus = 2;

// The text of --help and --version, on standard output.
const char* usage_text();
