#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "dos/attributes.h"
#include "dos/dos_internal.h"
#include "dos/find.h"
#include "dos/paths.h"
#include "dos/pinned.h"
#include "dos/replace_file.h"
#include "dos/scratch.h"
#include "dos/target.h"

namespace {

std::string folder_of(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

// An existing entry may be replaced only where DOS would have written it:
// an ordinary file that the user may write.
bool replaceable(const std::string& host, const struct stat& st) {
  uint8_t attrib = dos_detail::attributes_of(st, AT_FDCWD, host.c_str());
  return S_ISREG(st.st_mode) && !(attrib & (kAttrReadOnly | kAttrDirectory | kAttrSystem));
}

// A link is replaced in the file it points to, so the link stays a link.
bool resolve_target(const std::string& host, std::string* target, struct stat* st, bool* exists) {
  *target = host;
  *exists = false;
  if (lstat(host.c_str(), st) != 0) return errno == ENOENT;
  if (S_ISLNK(st->st_mode)) {
    char real[PATH_MAX];
    if (stat(host.c_str(), st) != 0 || realpath(host.c_str(), real) == nullptr) return false;
    *target = real;
  }
  *exists = true;
  return replaceable(*target, *st);
}

void sync_folder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool rename_no_replace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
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

// What a file system without owners or permission bits answers (a FAT
// stick answers ENOSYS): it keeps what it can, and that is no failure.
bool keeps_no_such_bits(int error) {
  return error == ENOSYS || error == EPERM || error == ENOTSUP || error == EOPNOTSUPP;
}

// The new file takes the old one's owner and group where the user may give
// them, then its mode (a change of owner clears the set-id bits).
bool give_owner_and_mode(int fd, const struct stat* old, mode_t mode) {
  if (old != nullptr && (old->st_uid != geteuid() || old->st_gid != getegid())) {
    if (fchown(fd, old->st_uid, old->st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0 &&
        !keeps_no_such_bits(errno) && errno != EINVAL) {
      return false;
    }
  }
  return fchmod(fd, mode) == 0 || keeps_no_such_bits(errno);
}

// A file that other names share, or whose folder the user may not write,
// is overwritten where it is, as cp does, so that every name sees the new
// bytes. Its space is reserved first: a full disk leaves the old bytes.
bool overwrite_in_place(const std::string& target, int64_t size, DosNewFile* file) {
  // Read access too where there is one: the reservation may have to look
  // at which blocks already hold bytes.
  int fd = open(target.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int reserved = size > 0 ? posix_fallocate(fd, 0, static_cast<off_t>(size)) : 0;
  // A file system that can neither reserve nor pretend to is written all
  // the same, as cp writes it.
  if (reserved != 0 && reserved != EINVAL && reserved != EOPNOTSUPP && reserved != ENODEV) {
    close(fd);
    errno = reserved;
    return false;
  }
  file->handle = fd;
  file->in_place = true;
  return true;
}

bool must_write_in_place(const std::string& target, const struct stat& st) {
  return st.st_nlink > 1 || faccessat(AT_FDCWD, folder_of(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0;
}

// like_mode: the permission bits of the file being copied, or -1 when the
// file is written by a tool; size: the bytes to come, or -1 where an
// existing file must always be replaced whole by a rename.
bool new_file_for(const std::string& host, int like_mode, int64_t size, DosNewFile* file) {
  file->handle = -1;
  file->temp.clear();
  file->in_place = false;
  struct stat st;
  bool exists = false;
  errno = 0;
  if (!resolve_target(host, &file->target, &st, &exists)) {
    if (errno == 0) errno = EACCES;
    return false;
  }
  if (exists && size >= 0 && must_write_in_place(file->target, st)) return overwrite_in_place(file->target, size, file);
  // An overwrite keeps the old file's owner, group and mode; a new file
  // gets the bits of the file it copies.
  bool set_mode = exists || like_mode >= 0;
  mode_t mode = exists ? st.st_mode & 07777 : static_cast<mode_t>(like_mode);
  // Hidden by its dot, so a list read meanwhile does not show it.
  std::string folder = folder_of(file->target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    snprintf(name, sizeof name, ".mivo-%ld-%d.tmp", static_cast<long>(getpid()), attempt);
    std::string temp = dos_detail::host_join(folder, name);
    // Made private, so no one reads the copy before it has its bits.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, set_mode ? 0600 : 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    if (set_mode && !give_owner_and_mode(fd, exists ? &st : nullptr, mode)) {
      int error = errno;
      close(fd);
      unlink(temp.c_str());
      errno = error;
      return false;
    }
    file->handle = fd;
    file->temp = temp;
    file->scratch = dos_scratch_add(temp.c_str());
    return true;
  }
  errno = EEXIST;
  return false;
}

}  // namespace

bool dos_new_file(const char* path, DosNewFile* file) {
  std::string host;
  file->handle = -1;
  file->temp.clear();
  if (!dos_host_path(path, &host)) {
    errno = ENOENT;
    return false;
  }
  return new_file_for(host, -1, -1, file);
}

bool dos_new_file_at(const DosTarget& target, int like_handle, DosNewFile* file) {
  struct stat like;
  file->handle = -1;
  file->temp.clear();
  if (target.host.empty()) {
    errno = ENOENT;
    return false;
  }
  if (fstat(like_handle, &like) != 0) return false;
  return new_file_for(target.host, static_cast<int>(like.st_mode & 0777), static_cast<int64_t>(like.st_size), file);
}

namespace {
// A file system that cannot keep the time (FAT before 1980, one without
// stamps) still takes the file; any other failure is one.
bool stamp_not_kept(int err) { return err == EINVAL || err == EPERM || err == EOPNOTSUPP || err == ENOSYS; }
}  // namespace

bool dos_new_file_commit(DosNewFile* file) {
  if (file->handle < 0) return false;
  bool ok = true;
  if (file->in_place) {
    // An old file longer than the copy ends where the copy does.
    off_t end = lseek(file->handle, 0, SEEK_CUR);
    ok = end >= 0 && ftruncate(file->handle, end) == 0;
  }
  ok = ok && fsync(file->handle) == 0;
  // The time last, after every byte (fusefat stamps a file at its fsync);
  // the time of last access too, which fusefat cannot leave out.
  const struct timespec stamp = {static_cast<time_t>(file->stamp_sec), file->stamp_nsec};
  const struct timespec times[2] = {stamp, stamp};
  int stamp_error = 0;
  if (ok && file->stamped && futimens(file->handle, times) != 0 && !stamp_not_kept(errno)) {
    stamp_error = errno;
    ok = false;
  }
  ok = close(file->handle) == 0 && ok;
  file->handle = -1;
  if (stamp_error != 0) errno = stamp_error;
  if (file->in_place) return ok;
  if (!ok || rename(file->temp.c_str(), file->target.c_str()) != 0) {
    int error = errno;
    dos_new_file_discard(file);
    errno = error;
    return false;
  }
  // And again after the rename, which fusefat stamps too.
  if (file->stamped) (void)utimensat(AT_FDCWD, file->target.c_str(), times, 0);
  file->temp.clear();
  dos_scratch_forget(file->scratch);
  file->scratch = -1;
  sync_folder(folder_of(file->target));
  return true;
}

void dos_new_file_stamp(DosNewFile* file, int64_t seconds, long nanoseconds) {
  file->stamped = true;
  file->stamp_sec = seconds;
  file->stamp_nsec = nanoseconds;
}

void dos_new_file_discard(DosNewFile* file) {
  if (file->handle >= 0) close(file->handle);
  file->handle = -1;
  file->in_place = false;
  file->stamped = false;
  if (!file->temp.empty()) unlink(file->temp.c_str());
  file->temp.clear();
  dos_scratch_forget(file->scratch);
  file->scratch = -1;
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
  return errno == EXDEV ? kDosMoveOtherFileSystem : kDosMoveFailed;
}

}  // namespace

DosMoveResult dos_move(const char* from, const char* to, bool replace) {
  dos_detail::DosParts a, b;
  if (!dos_detail::canonical_parts(from, &a) || !dos_detail::canonical_parts(to, &b)) return kDosMoveFailed;
  if (a.drive != b.drive || a.parts.empty() || b.parts.empty()) return kDosMoveFailed;
  std::string host_from, host_to;
  if (!dos_host_path(from, &host_from) || !dos_host_path(to, &host_to)) return kDosMoveFailed;
  return move_host(host_from, host_to, replace);
}

DosMoveResult dos_move_pinned(const DosPinned& from, const DosTarget& to, bool replace) {
  dos_detail::ForgetFoldersAfter forget;
  if (!dos_pinned_same(from) || to.host.empty()) return kDosMoveFailed;
  return move_host(from.host, to.host, replace);
}
