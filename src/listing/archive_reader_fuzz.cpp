// Reads arbitrary bytes as an archive through the DOS layer; the table it
// builds must stay within its slots whatever the bytes are.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/drives.h"
#include "dos/exit.h"
#include "listing/archive_reader.h"
#include "listing/entry_line.h"
#include "screen/console.h"
#include "state/globals.h"

namespace {

std::string host_folder;
std::string host_file;

void clean_up() {
  unlink(host_file.c_str());
  rmdir(host_folder.c_str());
}

// Maps drive C: onto a fresh temporary folder, so that C:\FUZZ.ARC in the loop below resolves to
// the fuzz.arc written there. The atexit call comes after both paths are set, since clean_up
// unlinks the file before it removes the folder.
void set_up() {
  char folder[] = "/tmp/mivo-arcfuzz-XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  std::string map = std::string("C=") + folder;
  std::string error;
  if (!dos_set_drives(map.c_str(), folder, &error)) std::abort();
  host_folder = folder;
  host_file = host_folder + "/fuzz.arc";
  std::atexit(clean_up);
  static std::string sink;
  console_capture(&sink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A static initialiser runs once, so all inputs of a process share one folder and one file,
  // rewritten each time.
  static bool ready = (set_up(), true);
  (void)ready;
  FILE* f = std::fopen(host_file.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  reset_globals();
  if (!SourceSpec.assign("C:\\FUZZ.ARC")) std::abort();
  try {
    read_archive_directory();
  } catch (const ProgramExit& e) {
    // Input that cannot be listed must leave through ProgramExit with status 1; another status
    // counts as a crash.
    if (e.status != 1) std::abort();
    return 0;
  }
  // A normal return promises at least one member and a count equal to the table's size.
  if (ListView.count < 1 || static_cast<size_t>(ListView.count) != MemberTable.size()) std::abort();
  ShellState.modes = {};
  enter_mode(ShellMode::FileList);
  enter_mode(ShellMode::Archive);
  for (int i = 0; i < ListView.count; ++i) {
    if (std::strlen(entry_line(i)) != kMemberLineWidth - 1) std::abort();
    if (MemberTable[static_cast<size_t>(i)].position != i + 1) std::abort();
  }
  if (ArchiveSummary.packed_total.size() > 9 || ArchiveSummary.unpacked_total.size() > 9) std::abort();
  // A date such as "05 Mar 88" is nine characters.
  if (ArchiveSummary.archive_date.size() != 9) std::abort();
  return 0;
}
