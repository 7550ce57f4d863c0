#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "dos/paths.h"
#include "tools/tools.h"

namespace {

// ".ARC" is added to a name without an extension, as the archivers do.
std::string with_arc_extension(const std::string& full) {
  DosPathSplit split = split_dos_path(full.c_str());
  return split.has_ext ? full : full + ".ARC";
}

}  // namespace

bool resolve_archive(const char* tool, const std::string& operand, ToolArchive* archive) {
  std::string full;
  if (!full_dos_path(operand, &full)) {
    tool_error(tool, "invalid archive name " + operand);
    return false;
  }
  archive->dos = with_arc_extension(full);
  std::string host;
  if (!dos_host_path(archive->dos.c_str(), &host)) {
    tool_error(tool, "cannot reach archive " + archive->dos);
    return false;
  }
  struct stat st;
  if (lstat(host.c_str(), &st) == 0) {
    char real[PATH_MAX];
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || realpath(host.c_str(), real) == nullptr) {
      tool_error(tool, "archive " + archive->dos + " is not a file");
      return false;
    }
    host = real;
    archive->exists = true;
    archive->dev = st.st_dev;
    archive->ino = st.st_ino;
  }
  archive->host = host;
  size_t slash = host.rfind('/');
  archive->folder = slash == 0 ? "/" : host.substr(0, slash);
  archive->base = host.substr(slash + 1);
  return true;
}

bool open_members(const char* tool, const std::string& operand, ToolArchive* archive,
                  std::vector<StoredMember>* members, ArchiveShape* shape) {
  if (!resolve_archive(tool, operand, archive)) return false;
  // The file just resolved, opened by its host path: through its DOS path
  // every folder on the way would be looked up once more.
  const int fd = archive->exists ? open(archive->host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd < 0) {
    tool_error(tool, "archive " + archive->dos + " not found");
    return false;
  }
  ArchiveShape ignored;
  read_open_archive(fd, members, shape != nullptr ? shape : &ignored);
  close(fd);
  return true;
}
