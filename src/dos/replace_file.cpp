/*
 * Replaces and moves files so that a name changes hands in one rename. New contents go to a
 * temporary file in the target's own folder; dos_new_file or dos_new_file_at opens it, the caller
 * writes to its handle, and then either commits or discards it. Until the commit the old file
 * stays under its name. Moves rename the entry directly, and report a different file system as a
 * result of its own so that the caller can tell it from other failures.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "dos/dos.h"
#include "dos/dos_internal.h"

namespace {

std::string folder_of(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

std::string name_of(const std::string& host) { return host.substr(host.rfind('/') + 1); }

// An existing entry may be replaced only where DOS would have written it:
// an ordinary file that the user may write.
bool replaceable(const std::string& host, const struct stat& st) {
  uint8_t attrib = dos_detail::attributes_of(st, name_of(host));
  return S_ISREG(st.st_mode) && !(attrib & (kAttrReadOnly | kAttrDirectory | kAttrSystem));
}

// A link is replaced in the file it points to, so the link stays a link.
bool resolve_target(const std::string& host, std::string* target, struct stat* st, bool* exists) {
  *target = host;
  *exists = false;
  // A missing entry is a good target for a new file, so ENOENT succeeds with exists left false.
  // Other errors refuse the target.
  if (lstat(host.c_str(), st) != 0) return errno == ENOENT;
  if (S_ISLNK(st->st_mode)) {
    char real[PATH_MAX];
    // A link that points to nothing fails here, so no file is created through it.
    if (stat(host.c_str(), st) != 0 || realpath(host.c_str(), real) == nullptr) return false;
    *target = real;
  }
  *exists = true;
  return replaceable(*target, *st);
}

// Syncing the folder asks for the rename itself to reach the disk, as fsync on the file covers
// only the file. A failure here is ignored because the new name is already in place.
void sync_folder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool rename_no_replace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL and ENOSYS mean that the flag is not supported here, so the existence test is made
  // separately. Any other error, EEXIST among them, is the real answer.
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

namespace {

// like_mode: the permission bits of the file being copied, or -1 to keep
// those of the file replaced.
bool new_file_for(const std::string& host, int like_mode, DosNewFile* file) {
  file->handle = -1;
  file->temp.clear();
  struct stat st;
  bool exists = false;
  if (!resolve_target(host, &file->target, &st, &exists)) return false;
  mode_t mode = 0;
  bool set_mode = exists || like_mode >= 0;
  if (exists) mode = st.st_mode & 07777;
  // When a file is replaced and a copied file gives its mode too, only bits set in both remain:
  // 0664 and 0755 give 0644. A new name takes the copied file's bits alone.
  if (like_mode >= 0) mode = exists ? (mode & static_cast<mode_t>(like_mode)) : static_cast<mode_t>(like_mode);
  // Hidden by its dot, so a list read meanwhile does not show it.
  std::string folder = folder_of(file->target);
  // The temporary file sits beside its target because rename cannot cross file systems. A name
  // already taken moves on to the next number, while any other error ends the search.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    snprintf(name, sizeof name, ".mivo-%ld-%d.tmp", static_cast<long>(getpid()), attempt);
    std::string temp = dos_detail::host_join(folder, name);
    // Made private, so no one reads the copy before it has its bits.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, set_mode ? 0600 : 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    // The mode given to open is reduced by the umask; fchmod sets the bits exactly.
    if (set_mode && fchmod(fd, mode) != 0) {
      close(fd);
      unlink(temp.c_str());
      return false;
    }
    file->handle = fd;
    file->temp = temp;
    return true;
  }
  return false;
}

}  // namespace

bool dos_new_file(const char* path, DosNewFile* file) {
  std::string host;
  // Set before anything can fail, so that discarding after a failed call closes and unlinks
  // nothing.
  file->handle = -1;
  file->temp.clear();
  return dos_host_path(path, &host) && new_file_for(host, -1, file);
}

bool dos_new_file_at(const DosTarget& target, int like_handle, DosNewFile* file) {
  struct stat like;
  file->handle = -1;
  file->temp.clear();
  if (target.host.empty() || fstat(like_handle, &like) != 0) return false;
  return new_file_for(target.host, static_cast<int>(like.st_mode & 0777), file);
}

bool dos_new_file_commit(DosNewFile* file) {
  if (file->handle < 0) return false;
  // The contents are synced before the rename, so that the name is not given to data still waiting
  // to be written.
  bool ok = fsync(file->handle) == 0;
  // close stands first in the condition so that it runs even when fsync failed.
  ok = close(file->handle) == 0 && ok;
  file->handle = -1;
  if (!ok || rename(file->temp.c_str(), file->target.c_str()) != 0) {
    dos_new_file_discard(file);
    return false;
  }
  // The temporary name is gone after the rename. Clearing it makes a later discard do nothing.
  file->temp.clear();
  sync_folder(folder_of(file->target));
  return true;
}

void dos_new_file_discard(DosNewFile* file) {
  if (file->handle >= 0) close(file->handle);
  file->handle = -1;
  if (!file->temp.empty()) unlink(file->temp.c_str());
  file->temp.clear();
}

namespace {

DosMoveResult move_host(const std::string& host_from, const std::string& host_to, bool replace) {
  struct stat st;
  if (!dos_detail::stat_entry(host_from, &st)) return kDosMoveFailed;
  bool moved;
  if (lstat(host_to.c_str(), &st) == 0) {
    // A link at `to` goes as DOS deletes it: the file it points to stays.
    if (!replace || !dos_detail::stat_entry(host_to, &st) || !replaceable(host_to, st)) return kDosMoveFailed;
    moved = rename(host_from.c_str(), host_to.c_str()) == 0;
  } else {
    moved = rename_no_replace(host_from, host_to);
  }
  if (moved) return kDosMoved;
  // errno still comes from the rename that failed, or is the EEXIST set by rename_no_replace, so
  // no other call may be put between them.
  return errno == EXDEV ? kDosMoveOtherFileSystem : kDosMoveFailed;
}

}  // namespace

DosMoveResult dos_move(const char* from, const char* to, bool replace) {
  dos_detail::DosParts a, b;
  if (!dos_detail::canonical_parts(from, &a) || !dos_detail::canonical_parts(to, &b)) return kDosMoveFailed;
  // Both paths must be on one drive letter, and neither may be the root, which has no parts to
  // rename.
  if (a.drive != b.drive || a.parts.empty() || b.parts.empty()) return kDosMoveFailed;
  std::string host_from, host_to;
  if (!dos_host_path(from, &host_from) || !dos_host_path(to, &host_to)) return kDosMoveFailed;
  return move_host(host_from, host_to, replace);
}

DosMoveResult dos_move_pinned(const DosPinned& from, const DosTarget& to, bool replace) {
  dos_detail::ForgetFoldersAfter forget;
  // The identity is checked again just before the move, so a file that has since taken the pinned
  // name is not moved in its place.
  if (!dos_pinned_same(from) || to.host.empty()) return kDosMoveFailed;
  return move_host(from.host, to.host, replace);
}
