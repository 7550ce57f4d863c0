/*
 * Finds the host file that a copy or a move would write, and the DOS path that names it. A target
 * is only a host path, made from a typed path or by joining a folder and a host name; nothing is
 * held open, so each question about it is answered from the disk at that moment. An empty host
 * path stands for no target and is refused.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/dos_internal.h"
#include "dos/find.h"
#include "dos/fixed_text.h"
#include "dos/names.h"
#include "dos/paths.h"
#include "dos/pinned.h"
#include "dos/target.h"

namespace {

// The host path must contain a slash. "/tmp/a.txt" gives "/tmp" and "a.txt"; "/a.txt" gives "/",
// where the text before the slash would be empty.
void split_host(const std::string& host, std::string* folder, std::string* name) {
  size_t slash = host.rfind('/');
  *folder = slash == 0 ? "/" : host.substr(0, slash);
  *name = host.substr(slash + 1);
}

}  // namespace

bool dos_target_folder(const char* dos_folder, DosTarget* folder) {
  struct stat st;
  return dos_host_path(dos_folder, &folder->host) && stat(folder->host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Refuses a name that would lead to the folder itself, its parent or another level. The entry need
// not exist.
bool dos_target_in(const DosTarget& folder, const std::string& host_name, DosTarget* target) {
  if (folder.host.empty() || host_name.empty() || host_name == "." || host_name == ".." ||
      host_name.find('/') != std::string::npos)
    return false;
  target->host = dos_detail::host_join(folder.host, host_name);
  return true;
}

bool dos_target_named(const char* dos_folder, const std::string& host_name, DosTarget* target) {
  DosTarget folder;
  return dos_target_folder(dos_folder, &folder) && dos_target_in(folder, host_name, target);
}

bool dos_target_typed(const char* path, DosTarget* target) { return dos_host_path(path, &target->host); }

bool dos_target_exists(const DosTarget& target, uint8_t* attrib) {
  struct stat st;
  if (target.host.empty() || !dos_detail::stat_entry(target.host, &st)) return false;
  *attrib = dos_detail::attributes_of(st, AT_FDCWD, target.host.c_str());
  return true;
}

bool dos_target_dos_path(const DosTarget& target, PathText* out) {
  if (target.host.find('/') == std::string::npos) return false;
  std::string folder, name;
  split_host(target.host, &folder, &name);
  PathText dos_folder;
  if (!dos_from_host_path(folder.c_str(), &dos_folder)) return false;
  dos_detail::Listing listing = dos_detail::list_folder(folder);
  if (!listing) return false;
  std::string dos;
  std::vector<std::string> names;
  names.reserve(listing->count + 1);
  // Stops once the name is found, so the list of names is complete just when it is needed below.
  for (dos_detail::FolderCursor c(*listing); !c.done() && dos.empty(); c.next()) {
    if (name == c.host()) {
      char listed[13];
      c.dos(listed);
      dos = listed;
    }
    names.emplace_back(c.host());
  }
  // A name not yet there gets the alias that the folder would give it.
  if (dos.empty()) {
    // Added last, so that back() is its alias, chosen beside all the names already there.
    names.push_back(name);
    dos = dos_names_for_folder(names, &dos_detail::alias_memory(listing->dev, listing->ino), false).back();
  }
  return dos_detail::dos_join_into(dos_folder.c_str(), dos.c_str(), out);
}

// Compares device and inode, not paths, so two hard links to one file count as the same.
bool dos_target_is(const DosTarget& target, const DosPinned& pin) {
  struct stat a, b;
  if (!dos_pinned_same(pin) || target.host.empty()) return false;
  if (!dos_detail::stat_entry(target.host, &a) || !dos_detail::stat_entry(pin.host, &b)) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
