// What the files of the DOS layer share and nobody above it sees.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dos_detail {

// A drive that a letter is mapped to.
struct Drive {
  bool mapped = false;
  std::string root;       // host folder as mapped, no trailing slash ("/" stays)
  std::string real_root;  // the same through realpath, for comparing host paths
  std::string cwd;        // DOS current directory: "" or "UTIL\SUB"
};

// The drive of a number, or nullptr when it is not mapped.
const Drive* drive_at(int drive);

// The drive whose folder holds a real host path (the deepest mapping wins)
// and the path's components below that folder; -1 when none does.
int drive_of_host(const std::string& real_path, std::vector<std::string>* rel);

// A DOS path cut into its drive and its components (upper case, resolved).
struct DosParts {
  int drive = 0;
  std::vector<std::string> parts;
};
bool canonical_parts(const char* path, DosParts* out);
// "C:\A\B" from parts; false when it does not fit kDosPathMax.
bool format_parts(const DosParts& parts, std::string* out);

std::string host_join(const std::string& folder, const std::string& name);

// One entry of a host folder: where its host name starts in the listing's
// names, its DOS name, and the type that the folder itself gives (a d_type:
// DT_REG, DT_DIR, DT_LNK, DT_UNKNOWN ...).
struct FolderEntry {
  uint32_t host;
  char dos[13];
  uint8_t type;
};
// A folder may hold a hundred thousand names: they are kept in one buffer,
// each terminated, which the file list shares rather than copies.
struct FolderListing {
  std::shared_ptr<const std::string> names;
  std::vector<FolderEntry> entries;
  const char* host(const FolderEntry& e) const { return names->c_str() + e.host; }
};
using Listing = std::shared_ptr<const FolderListing>;
// The DOS name of every entry of a listing whose entries are in the byte
// order of their host names, as dos_names_for_folder gives them.
void name_entries(FolderListing* listing);
// The entries of a host folder ("." and ".." left out) in the byte order of
// their host names, shared with the cache; nullptr when the folder cannot
// be read. A listing is kept only within one command (forget_folders).
Listing list_folder(const std::string& folder);
// Drops every kept listing: a new command, a program that ran, or a change
// that the DOS layer made itself.
void forget_folders();
// Forgets the kept listings when it goes out of scope, after the change
// made in that scope.
struct ForgetFoldersAfter {
  ForgetFoldersAfter() = default;
  ForgetFoldersAfter(const ForgetFoldersAfter&) = delete;
  ForgetFoldersAfter& operator=(const ForgetFoldersAfter&) = delete;
  ~ForgetFoldersAfter() { forget_folders(); }
};

// The host path of DOS parts; the last one may be missing when last_may_miss.
bool host_of_parts(const DosParts& parts, bool last_may_miss, std::string* host);

// The DOS names below a drive root of host components; false when one has none.
bool dos_parts_of_host(const std::string& root, const std::vector<std::string>& rel,
                       std::vector<std::string>* dos);

// stat that falls back to lstat, so a dangling link is still an entry.
bool stat_entry(const std::string& host, struct stat* st);
// The same for a name in an open folder.
bool stat_entry_at(int folder_fd, const char* name, struct stat* st);

// Who the user is, read once for a whole search.
struct Identity {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};
Identity current_identity();
uint8_t attributes_of(const struct stat& st, const std::string& host_name, const Identity& who);
uint8_t attributes_of(const struct stat& st, const std::string& host_name);

}  // namespace dos_detail

namespace dos_detail {

// Asks every child not yet waited for to stop (SIGTERM) and waits for each
// to end. Async-signal-safe.
void stop_children();

}  // namespace dos_detail
