// What the files of the DOS layer share and nobody above it sees.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos/find.h"
#include "dos/fixed_text.h"
#include "dos/names.h"
#include "dos/target.h"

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
// A DOS folder and a name joined with one backslash into out; false when
// it does not fit.
bool dos_join_into(const std::string& dos_folder, const char* name, PathText* out);

// A folder may hold a hundred thousand names, so a listing is one buffer
// that the file list shares rather than copies: for each entry in the byte
// order of the host names, the type that the folder itself gives (a d_type:
// DT_REG, DT_DIR, DT_LNK, DT_UNKNOWN ...), the host name and its NUL. An
// entry's DOS name is its host name upper-cased unless it has an alias.
struct FolderAlias {
  uint32_t index;
  char dos[13];
};
struct FolderListing {
  std::shared_ptr<const std::string> names;
  uint32_t count = 0;
  // Made when first walked for DOS names: a path through a folder most
  // often needs no alias of it (first_upper_alike).
  mutable std::vector<FolderAlias> aliases;  // by index
  mutable bool named = false;
  // The folder itself, whose aliases the run remembers.
  bool folder_known = false;
  uint64_t dev = 0;
  uint64_t ino = 0;
};
// The aliases that this run has given in the folder of that identity.
DosAliasMemory& alias_memory(uint64_t dev, uint64_t ino);
// A new map of the drives is a new run: no alias is remembered.
void forget_aliases();
// A program that MIVO starts names the files as MIVO does: the aliases in
// an inherited file (-1 when there are none), which the program's own DOS
// layer takes when it maps its drives.
int share_aliases();
void take_shared_aliases(int fd);
constexpr const char* kSharedAliasesVariable = "MIVO_ALIASES_FD";
using Listing = std::shared_ptr<const FolderListing>;
// The aliases of a listing, as dos_names_for_folder gives them, unless
// they are made already.
void name_entries(const FolderListing& listing);
// The first host name of a listing, in byte order, that upper-cases to
// the valid 8.3 name upper, which is therefore its DOS name; nullptr when
// none does (upper may then still be an alias).
const char* first_upper_alike(const FolderListing& listing, const char* upper);

// Walks the entries of a listing in order; a walk may stop and go on from
// the place that it gives.
class FolderCursor {
 public:
  explicit FolderCursor(const FolderListing& listing, size_t at = 0, uint32_t index = 0, size_t alias = 0)
      : listing_(&listing), at_(at), index_(index), alias_(alias) {
    name_entries(listing);
  }
  bool done() const { return index_ >= listing_->count; }
  void next();
  uint32_t index() const { return index_; }
  size_t at() const { return at_; }
  size_t alias() const { return alias_; }
  // Where the host name starts in the listing's names.
  uint32_t host_at() const { return static_cast<uint32_t>(at_ + 1); }
  const char* host() const { return listing_->names->c_str() + at_ + 1; }
  uint8_t type() const { return static_cast<uint8_t>((*listing_->names)[at_]); }
  // The DOS name, terminated.
  void dos(char (&out)[13]) const;

 private:
  const FolderListing* listing_;
  size_t at_;
  uint32_t index_;
  size_t alias_;
};

// The entries of a host folder ("." and ".." left out) in the byte order of
// their host names, shared with the cache; nullptr when the folder cannot
// be read. A listing is kept only within one command (forget_folders).
Listing list_folder(const std::string& folder);
// The same for a folder whose stat was just read.
Listing list_folder(const std::string& folder, const struct stat& st);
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

// The DOS attributes of an entry: name is in the open folder, or a path
// with AT_FDCWD; hidden by its last component, read-only when the running
// user may not write it.
uint8_t attributes_of(const struct stat& st, int folder_fd, const char* name);

}  // namespace dos_detail

namespace dos_detail {

// Asks every child not yet waited for to stop (SIGTERM) and waits for each
// to end, for at most limit_ms in all. Async-signal-safe.
void stop_children(int limit_ms);

}  // namespace dos_detail
