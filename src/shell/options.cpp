#include "shell/options.h"

#include <getopt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archiver/find_members.h"
#include "archiver/test_archives.h"
#include "dos/drives.h"

namespace {

const char kUsage[] =
    "Usage: mivo [OPTION] [--] [ARGUMENT]\n"
    "A full-screen shell for ARC archives.\n"
    "\n"
    "ARGUMENT, a DOS path (C:\\UTIL\\DOCS.ARC) or a host path (~/arcs, ./docs.arc):\n"
    "  (none)       the *.ARC files of the current folder\n"
    "  FOLDER       the *.ARC files of that folder\n"
    "  MASK         the files that match it, e.g. '*.*' or 'C:\\SRC\\*.C'\n"
    "  ARCHIVE      the members of that archive (.ARC may be left out; a file\n"
    "               that holds an archive opens as one, whatever its name)\n"
    "  r            print the banner and end\n"
    "\n"
    "Drives: MIVO_DRIVES maps DOS drive letters to host folders,\n"
    "  e.g. MIVO_DRIVES='C=/;D=/mnt/usb'. Unset, C: is the host root /.\n"
    "\n"
    "Keys: arrows, PgUp/PgDn, Home/End move the bar; T tags, N untags all;\n"
    "  S selects by name; Enter opens an archive or views a file; H shows help;\n"
    "  A F M U add, freshen, move, update; E X extract; V view; P print;\n"
    "  D or Alt-D delete; Alt-C copy; Alt-M move or rename; C change drive/path;\n"
    "  Alt-I shows the highlighted entry's host name and details;\n"
    "  Alt-T tests the tagged (or highlighted) archives with MIVO's own decoder;\n"
    "  Alt-F finds members by a wildcard in the listed (or tagged) archives;\n"
    "  Esc goes back or ends; Alt-X ends from either list (not in a prompt).\n"
    "\n"
    "  -h, --help     this text\n"
    "  -V, --version  the version\n"
    "  --             ends the options: a path after it may begin with '-'\n"
    "  --test PATH...  test archives (files, or the *.ARC files of folders)\n"
    "                 with MIVO's own decoder; status 0 when all are whole\n"
    "  --find PATTERN PATH...  print the members that match a DOS wildcard\n"
    "                 in the archives named and in those of the folders named\n"
    "\n"
    "Exit status: 0 at a normal end, 1 or more after a failure, 2 for a wrong\n"
    "command line.\n";

int show_help(const CommandLine&) {
  std::fputs(kUsage, stdout);
  return 0;
}

int show_version(const CommandLine&) {
  std::printf("mivo %s\n", MIVO_VERSION);
  return 0;
}

// The words that a command of the command line takes: the option's value
// first, then the operands.
struct Words {
  std::vector<std::string> words;
  std::vector<char*> argv;
  explicit Words(const CommandLine& line) {
    if (!line.argument.empty()) words.push_back(line.argument);
    words.insert(words.end(), line.operands.begin(), line.operands.end());
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
  }
  int count() const { return static_cast<int>(words.size()); }
};

// Finds members by the DOS names of their archives: the drives first.
int find_across_archives(const CommandLine& line) {
  std::string error;
  if (!dos_init_drives(&error)) {
    std::fprintf(stderr, "mivo: %s\n", error.c_str());
    return kUsageStatus;
  }
  Words w(line);
  return find_members_main(w.count(), w.argv.data());
}

// Tests archives by their host paths; no drive is needed.
int test_archives(const CommandLine& line) {
  Words w(line);
  return test_archives_command(w.count(), w.argv.data(), stdout, stderr);
}

struct OptionRow {
  const char* name;
  int short_name;  // 0: a long option only
  int has_arg;     // no_argument, required_argument
  int (*run)(const CommandLine& line);
};

// One row an option; its work is the call in run.
const OptionRow kOptions[] = {
    {"help", 'h', no_argument, show_help},
    {"version", 'V', no_argument, show_version},
    // mivo --test PATH...: the archives checked with MIVO's own decoder.
    {"test", 0, no_argument, test_archives},
    // mivo --find PATTERN PATH...: members by a wildcard across archives.
    {"find", 0, required_argument, find_across_archives},
};
constexpr int kLongOnly = 256;  // getopt's value of row i without a letter: kLongOnly + i

}  // namespace

const char* usage_text() { return kUsage; }

CommandLine read_command_options(int argc, char** argv) {
  std::vector<option> longs;
  // ':' first: a missing value is told from an unknown option.
  std::string shorts = ":";
  for (size_t i = 0; i < std::size(kOptions); ++i) {
    const OptionRow& row = kOptions[i];
    int value = row.short_name != 0 ? row.short_name : kLongOnly + static_cast<int>(i);
    longs.push_back(option{row.name, row.has_arg, nullptr, value});
    if (row.short_name != 0) {
      shorts += static_cast<char>(row.short_name);
      if (row.has_arg == required_argument) shorts += ':';
    }
  }
  longs.push_back(option{nullptr, 0, nullptr, 0});

  CommandLine line;
  opterr = 0;
  optind = 0;  // a fresh scan, also when called again (tests)
  for (;;) {
    int long_index = -1;
    int c = getopt_long(argc, argv, shorts.c_str(), longs.data(), &long_index);
    if (c == -1) break;
    // The word as typed: "-x", or "--bogus" without any "=value".
    const char* last = optind >= 1 && optind - 1 < argc ? argv[optind - 1] : "";
    std::string typed;
    if (c == '?' || c == ':') {
      typed = std::string(last).rfind("--", 0) == 0 || optopt == 0 || optopt >= kLongOnly
                  ? std::string(last)
                  : std::string("-") + static_cast<char>(optopt);
      typed = typed.substr(0, typed.find('='));
      line.error = c == '?' ? "mivo: unknown option '" + typed + "'; try 'mivo --help'"
                            : "mivo: option '" + typed + "' needs a value; try 'mivo --help'";
      line.run = nullptr;
      return line;
    }
    for (size_t i = 0; i < std::size(kOptions); ++i) {
      const OptionRow& row = kOptions[i];
      if (c != (row.short_name != 0 ? row.short_name : kLongOnly + static_cast<int>(i))) continue;
      typed = long_index >= 0 ? std::string("--") + row.name : std::string("-") + static_cast<char>(c);
      // The first option decides; a second is refused with it.
      if (line.run != nullptr) {
        line.error = "mivo: " + line.option + " and " + typed + " do not go together; try 'mivo --help'";
        line.run = nullptr;
        return line;
      }
      line.run = row.run;
      line.option = typed;
      if (optarg != nullptr) line.argument = optarg;
    }
  }
  for (int i = optind; i < argc; ++i) line.operands.emplace_back(argv[i]);
  return line;
}
