#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "dos/dos.h"
#include "tools/tools.h"

namespace {

const char* const kTool = "pkarc";

int usage() {
  std::fprintf(stderr,
               "usage: pkarc -oct A|F|M|U ARCHIVE FILE...   add, freshen, move or update\n"
               "       pkarc -D ARCHIVE NAME...             delete members\n");
  return 2;
}

// A file that an operand found, held by the host file it was then, so that
// a move removes exactly that file even when aliases renumber meanwhile.
struct Source {
  std::string dos;   // full DOS path as found, for messages
  std::string name;  // its DOS name, the member name it gets
  DosPinned pin;
};

// An archive the user may not write is never rewritten.
bool refuse_read_only(const ToolArchive& archive) {
  if (!archive.read_only) return false;
  tool_error(kTool, "archive " + archive.dos + " is read-only");
  return true;
}

// The host names of a folder by their DOS names, from one listing.
bool host_names_by_dos(const std::string& folder, std::vector<std::pair<std::string, std::string>>* names) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> hosts;
  while (dirent* e = readdir(dir)) {
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") hosts.push_back(e->d_name);
  }
  closedir(dir);
  std::sort(hosts.begin(), hosts.end());
  std::vector<std::string> dos = dos_names_for_folder(hosts);
  names->clear();
  for (size_t i = 0; i < hosts.size(); ++i) names->push_back({dos[i], hosts[i]});
  return true;
}

// A file named in full by a valid 8.3 name, without aliasing the folder:
// of the host names that upper-case to it, the first in byte order has it
// (real names go first, so no alias can take it). When no host name does,
// an alias may be it, and the whole folder is aliased instead.
bool host_named_plainly(const std::string& folder, const std::string& name,
                        std::vector<std::pair<std::string, std::string>>* names) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  std::string first;
  bool found = false;
  while (dirent* e = readdir(dir)) {
    if (std::strlen(e->d_name) != name.size()) continue;
    size_t i = 0;
    while (i < name.size() && dos_upper(static_cast<unsigned char>(e->d_name[i])) == static_cast<unsigned char>(name[i])) ++i;
    if (i != name.size() || (found && first <= e->d_name)) continue;
    first = e->d_name;
    found = true;
  }
  closedir(dir);
  names->clear();
  if (found) names->push_back({name, first});
  return found;
}

// The files of one folder that a DOS name or pattern finds, as DOS finds
// ordinary files: each listed and stated once. A name given in full finds a
// hidden file too; a pattern does not.
bool find_in_folder(const std::string& dir_dos, const std::string& mask, const ToolArchive& archive,
                    std::vector<Source>* found) {
  std::string folder;
  std::vector<std::pair<std::string, std::string>> names;
  if (!dos_host_path(dir_dos.c_str(), &folder)) return false;
  const bool pattern = mask.find_first_of("*?") != std::string::npos;
  const bool plain = !pattern && dos_valid_83(mask.c_str()) && host_named_plainly(folder, mask, &names);
  if (!plain && !host_names_by_dos(folder, &names)) return false;
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool any = false;
  for (const auto& [dos, host] : names) {
    if (!dos_name_matches(mask.c_str(), dos.c_str()) || (pattern && host[0] == '.')) continue;
    struct stat own, target;
    if (fstatat(fd, host.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
    target = own;
    if (S_ISLNK(own.st_mode) && fstatat(fd, host.c_str(), &target, 0) != 0) continue;
    if (!S_ISREG(target.st_mode)) continue;
    any = true;
    // Never into itself.
    if (archive.exists && target.st_dev == archive.dev && target.st_ino == archive.ino) continue;
    Source s;
    s.name = dos;
    s.dos = join_dos(dir_dos, dos);
    s.pin.host = folder + (folder.back() == '/' ? "" : "/") + host;
    s.pin.dev = own.st_dev;
    s.pin.ino = own.st_ino;
    found->push_back(s);
  }
  close(fd);
  return any;
}

// The files that the operands name, each once; false when one names none.
bool collect_sources(const std::vector<std::string>& operands, const ToolArchive& archive,
                     std::vector<Source>* sources) {
  bool all_found = true;
  std::set<std::string> seen;
  for (const std::string& operand : operands) {
    std::string full;
    if (!full_dos_path(operand, &full)) {
      tool_error(kTool, "invalid file name " + operand);
      all_found = false;
      continue;
    }
    size_t cut = full.rfind('\\');
    std::string dir = full.substr(0, cut == 2 ? 3 : cut);
    std::vector<Source> found;
    if (!find_in_folder(dir, full.substr(cut + 1), archive, &found)) {
      tool_error(kTool, "file not found " + full);
      all_found = false;
      continue;
    }
    for (Source& s : found) {
      if (seen.insert(s.pin.host).second) sources->push_back(s);
    }
  }
  return all_found;
}

// Links for arc go where making and removing them is cheapest: a memory
// file system when there is one.
std::string stage_parent() {
  struct statfs fs;
  const long kTmpfsMagic = 0x01021994;
  if (statfs("/dev/shm", &fs) == 0 && fs.f_type == kTmpfsMagic && access("/dev/shm", W_OK | X_OK) == 0) {
    return "/dev/shm";
  }
  return temp_folder();
}

// arc keeps a new archive at mode 0600 and a rewritten one loses its mode.
mode_t mode_to_keep(const ToolArchive& archive) {
  struct stat st;
  if (archive.exists && stat(archive.host.c_str(), &st) == 0) return st.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// The archive's scratch folder, beside it so that the finished copy is
// renamed over it, and removed with whatever a failure left in it.
struct Scratch {
  std::string folder;
  ~Scratch() {
    if (!folder.empty()) remove_work_folder(folder);
  }
};

bool make_scratch(const ToolArchive& archive, Scratch* scratch) {
  if (make_work_folder(archive.folder, "mivo-pkarc", &scratch->folder)) return true;
  scratch->folder.clear();
  tool_error(kTool, "cannot write beside archive " + archive.dos);
  return false;
}

DosChild arc_in_folder(const ToolArchive& archive, const Scratch& scratch, const std::string& command) {
  DosChild child;
  child.argv = {"arc", command, archive.base};
  child.cwd = archive.folder;
  child.tmpdir = scratch.folder;
  return child;
}

// Removes the sources that went into the archive: each by the DOS name
// that names its host file now, and one that changed is left alone.
int remove_moved(const std::vector<Source>& round, const std::vector<std::string>& links) {
  int status = 0;
  for (size_t i = 0; i < round.size(); ++i) {
    struct stat st;
    if (links[i].empty() || lstat(links[i].c_str(), &st) == 0 || errno != ENOENT) continue;
    char now[kDosPathMax];
    if (!dos_pinned_current(round[i].pin, now, sizeof now)) {
      tool_error(kTool, round[i].dos + " changed since it was chosen; it is in the archive and was left");
      status = 1;
    } else if (!dos_delete(now)) {
      tool_error(kTool, round[i].dos + " is in the archive but could not be removed");
      status = 1;
    }
  }
  return status;
}

// Runs arc with the sources under their DOS names: each round gives arc
// links named by the DOS names, so that the members get them (and arc never
// asks about a name too long for it). Two sources with one DOS name go in
// different rounds, the later one replacing the earlier as on DOS.
int store_sources(const ToolArchive& archive, char letter, std::vector<Source> sources) {
  const std::string command(1, static_cast<char>(letter | 0x20));
  const bool move = command == "m";
  // arc tells members apart by their exact name: a source takes the
  // spelling of the member that its DOS name already finds.
  std::vector<StoredMember> members;
  if (archive.exists && read_members(archive.dos.c_str(), &members)) {
    for (Source& s : sources) {
      for (const StoredMember& m : members) {
        if (dos_member_name_safe(m.name.c_str()) && equal_ignoring_case(m.name, s.name)) s.name = m.name;
      }
    }
  }
  std::vector<Source> pending = sources;
  while (!pending.empty()) {
    if (stop_signal_seen() != 0) return 128 + stop_signal_seen();
    std::vector<Source> round, later;
    std::set<std::string> names;
    for (const Source& s : pending) (names.insert(upper_ascii(s.name)).second ? round : later).push_back(s);

    Scratch stage, scratch;
    if (!make_work_folder(stage_parent(), "mivo-pkarc", &stage.folder)) {
      stage.folder.clear();
      tool_error(kTool, "cannot make a work folder");
      return 1;
    }
    if (!make_scratch(archive, &scratch)) return 1;
    DosChild child = arc_in_folder(archive, scratch, command);
    std::vector<std::string> links;
    for (const Source& s : round) {
      std::string link = stage.folder + "/" + s.name;
      if (symlink(s.pin.host.c_str(), link.c_str()) != 0) {
        tool_error(kTool, "cannot stage " + s.dos);
        link.clear();
      } else {
        child.argv.push_back(link);
      }
      links.push_back(link);
    }
    if (child.argv.size() == 3) return 1;
    int arc_status = dos_run(child);
    if (arc_status < 0) {
      tool_error(kTool, "cannot run arc");
      return 1;
    }
    // A failed run leaves the archive and every source as they were.
    if (arc_status != 0) return arc_status;
    // arc m removes each link that went into the archive.
    if (move && remove_moved(round, links) != 0) return 1;
    pending = later;
  }
  return 0;
}

int add_files(char letter, const std::vector<std::string>& operands) {
  ToolArchive archive;
  if (!resolve_archive(kTool, operands[0], &archive)) return 1;
  if ((letter | 0x20) == 'f' && !archive.exists) {
    tool_error(kTool, "archive " + archive.dos + " not found");
    return 1;
  }
  if (refuse_read_only(archive)) return 1;
  std::vector<Source> sources;
  bool all_found = collect_sources({operands.begin() + 1, operands.end()}, archive, &sources);
  if (sources.empty()) return 1;
  mode_t mode = mode_to_keep(archive);
  int status = store_sources(archive, letter, sources);
  if (host_is_file(archive.host)) chmod(archive.host.c_str(), mode);
  return status != 0 ? status : all_found ? 0 : 1;
}

// The kept members copied as they are into a new archive beside the old
// one, which replaces it only when complete. arc is not asked: it takes
// every name as a pattern, and a member may be named *.TXT.
bool rewrite_without(const ToolArchive& archive, const std::vector<StoredMember>& kept) {
  Scratch scratch;
  if (!make_scratch(archive, &scratch)) return false;
  const std::string fresh = scratch.folder + "/" + archive.base;
  bool ok = write_selection(archive.dos.c_str(), kept, fresh);
  if (ok) {
    int fd = open(fresh.c_str(), O_RDONLY | O_CLOEXEC);
    ok = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) close(fd);
  }
  ok = ok && chmod(fresh.c_str(), mode_to_keep(archive)) == 0 && rename(fresh.c_str(), archive.host.c_str()) == 0;
  if (!ok) tool_error(kTool, "cannot write archive " + archive.dos + "; it is unchanged");
  return ok;
}

int delete_members(const std::vector<std::string>& operands) {
  ToolArchive archive;
  std::vector<StoredMember> members;
  if (!open_members(kTool, operands[0], &archive, &members) || refuse_read_only(archive)) return 1;
  bool all_found = true;
  std::vector<bool> chosen =
      members_named(kTool, archive.dos, members, {operands.begin() + 1, operands.end()}, &all_found);
  if (std::find(chosen.begin(), chosen.end(), true) == chosen.end()) return 1;
  std::vector<StoredMember> kept;
  for (size_t m = 0; m < members.size(); ++m) {
    if (chosen[m]) {
      std::printf("Deleting file: %s\n", shown_member_name(members[m].name).c_str());
    } else {
      kept.push_back(members[m]);
    }
  }
  if (!rewrite_without(archive, kept)) return 1;
  return all_found ? 0 : 1;
}

}  // namespace

int run_pkarc(int argc, char** argv) {
  // A full disk must end in a message and a tidy folder, not in a signal.
  signal(SIGXFSZ, SIG_IGN);
  catch_stop_signals();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 4 && equal_ignoring_case(args[0], "-oct") && args[1].size() == 1 &&
      std::string("AFMUafmu").find(args[1][0]) != std::string::npos) {
    if (!tool_init_drives(kTool)) return 1;
    return add_files(args[1][0], {args.begin() + 2, args.end()});
  }
  if (args.size() >= 3 && equal_ignoring_case(args[0], "-D")) {
    if (!tool_init_drives(kTool)) return 1;
    return delete_members({args.begin() + 1, args.end()});
  }
  return usage();
}
