// Path analysis over arbitrary bytes: nothing may overflow or crash, and a
// canonical path must be its own canonical form.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/drives.h"
#include "dos/fixed_text.h"
#include "dos/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool mapped = dos_set_drives("C=/tmp;D=/tmp", "", nullptr);
  if (!mapped) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  const char* path = text.c_str();  // stops at the first NUL of the input

  DosPathSplit s = split_dos_path(path);
  if (strlen(s.name) > 8 || strlen(s.ext) > 4 || strlen(s.dir) >= sizeof s.dir) abort();

  PathText out;
  if (dos_canonical(path, &out)) {
    PathText again;
    if (!dos_canonical(out.c_str(), &again) || strcmp(out.c_str(), again.c_str()) != 0) abort();
  }
  return 0;
}
