#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "dos/pinned.h"

namespace {

// The name of an id in /etc/passwd or /etc/group (name:x:id:...), else the
// number. Read as a file: the C library's lookup would need the shared
// libraries of a static program's build machine.
std::string name_of_id(const char* table, unsigned id) {
  std::ifstream in(table);
  std::string line;
  const std::string wanted = std::to_string(id);
  while (std::getline(in, line)) {
    size_t first = line.find(':');
    size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    size_t third = second == std::string::npos ? second : line.find(':', second + 1);
    if (third == std::string::npos) continue;
    if (line.compare(second + 1, third - second - 1, wanted) == 0) return line.substr(0, first);
  }
  return wanted;
}

}  // namespace

bool dos_host_details(const DosPinned& pin, DosHostDetails* out) {
  struct stat st;
  if (pin.host.empty() || lstat(pin.host.c_str(), &st) != 0) return false;
  DosHostDetails d;
  d.path = pin.host;
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = readlink(pin.host.c_str(), target.data(), target.size());
    if (n >= 0) d.link_target.assign(target.data(), static_cast<size_t>(n));
    // What the user works on is what the link names.
    struct stat to;
    if (stat(pin.host.c_str(), &to) == 0) st = to;
  }
  d.size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  d.mode = st.st_mode;
  d.uid = st.st_uid;
  d.gid = st.st_gid;
  d.owner = name_of_id("/etc/passwd", st.st_uid);
  d.group = name_of_id("/etc/group", st.st_gid);
  d.mtime = st.st_mtim.tv_sec;
  *out = d;
  return true;
}
