#include <errno.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/dos_internal.h"
#include "dos/find.h"
#include "dos/fixed_text.h"
#include "dos/names.h"
#include "dos/paths.h"
#include "dos/scratch.h"
#include "dos/work_folder.h"

namespace {

// A name is tried again only when it is taken; a folder where even that
// many are taken is not one to work in.
constexpr int kAttempts = 64;
constexpr char kNameChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// "@" and seven characters that neither a later run nor another user can
// foresee, so no one can prepare the folder before MIVO makes it. Lower
// case on the host, a valid 8.3 name for DOS.
std::string private_name() {
  unsigned char bytes[7];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    unsigned long mix = static_cast<unsigned long>(t.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 20) ^
                        static_cast<unsigned long>(t.tv_sec);
    for (unsigned char& b : bytes) {
      mix = mix * 6364136223846793005UL + 1442695040888963407UL;
      b = static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string name = "@";
  for (unsigned char b : bytes) name += kNameChars[b % 36];
  return name;
}

// A fresh private folder below the DOS folder, its DOS path in out; false
// when the folder cannot be written or the path would not fit.
bool make_below(const char* dos_dir, PathText* out, int* slot) {
  std::string host_dir;
  if (!dos_host_path(dos_dir, &host_dir)) return false;
  size_t n = std::strlen(dos_dir);
  const char* sep = n > 0 && dos_dir[n - 1] == '\\' ? "" : "\\";
  for (int i = 0; i < kAttempts; ++i) {
    std::string name = private_name();
    std::string dos_name = name;
    dos_upper_text(dos_name.data());
    if (!out->format("%s%s%s", dos_dir, sep, dos_name.c_str())) return false;
    std::string made = dos_detail::host_join(host_dir, name);
    if (mkdir(made.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    *slot = dos_scratch_add(made.c_str());  // at once: a signal may come any moment
    // A name that another entry of the folder upper-cases to would make
    // the DOS path name that entry instead.
    dos_detail::forget_folders();
    std::string back;
    if (!dos_host_path(out->c_str(), &back) || back != made) {
      if (*slot >= 0)
        dos_scratch_remove(*slot);
      else
        rmdir(made.c_str());
      *slot = -1;
      dos_detail::forget_folders();
      continue;
    }
    return true;
  }
  return false;
}

}  // namespace

bool dos_make_work_folder(const char* dos_dir, PathText* out, int* slot) {
  *slot = -1;
  bool made = make_below(dos_dir, out, slot);
  if (!made) {
    const char* tmp = std::getenv("TMPDIR");
    PathText dos_tmp;
    made = dos_from_host_path(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp", &dos_tmp) &&
           make_below(dos_tmp.c_str(), out, slot);
  }
  if (!made) out->clear();
  return made;
}
