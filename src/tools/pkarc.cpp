#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

struct Source {
  std::string dos;   // full DOS path
  std::string name;  // its DOS name, the member name it gets
  std::string host;
};

// The archive that an operand names, on DOS and on the host.
struct Archive {
  std::string dos;
  std::string host;
  std::string folder;  // host folder
  std::string base;    // host name in it
};

bool resolve_archive(const std::string& operand, Archive* archive) {
  std::string full;
  if (!full_dos_path(operand, &full)) {
    tool_error(kTool, "invalid archive name " + operand);
    return false;
  }
  archive->dos = archive_dos_path(full);
  if (!dos_host_path(archive->dos.c_str(), &archive->host)) {
    tool_error(kTool, "cannot reach archive " + archive->dos);
    return false;
  }
  size_t slash = archive->host.rfind('/');
  archive->folder = slash == 0 ? "/" : archive->host.substr(0, slash);
  archive->base = archive->host.substr(slash + 1);
  return true;
}

bool same_host_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The files that the operands name, each once; false when one names none.
bool collect_sources(const std::vector<std::string>& operands, const Archive& archive,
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
    DosPathSplit split = split_dos_path(full.c_str());
    std::string dir = full.substr(0, full.rfind('\\'));
    DosFind find;
    DosFindResult found;
    // A name given in full finds a hidden file too; a pattern does not.
    uint8_t attrib = split.has_wildcard ? 0 : kAttrHidden;
    if (!dos_find_first(full.c_str(), attrib, &find, &found)) {
      tool_error(kTool, "file not found " + full);
      all_found = false;
      continue;
    }
    do {
      Source s;
      s.name = found.name;
      s.dos = join_dos(dir.size() == 2 ? dir + "\\" : dir, s.name);
      if (!dos_host_path(s.dos.c_str(), &s.host) || !host_is_file(s.host)) continue;
      if (same_host_file(s.host, archive.host)) continue;  // never into itself
      if (seen.insert(s.host).second) sources->push_back(s);
    } while (dos_find_next(&find, &found));
  }
  return all_found;
}

std::string temp_parent() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
}

// arc keeps a new archive at mode 0600 and a rewritten one loses its mode.
struct ArchiveMode {
  bool existed;
  mode_t mode;
};

ArchiveMode note_mode(const Archive& archive) {
  struct stat st;
  if (stat(archive.host.c_str(), &st) == 0) return {true, st.st_mode & 07777};
  mode_t mask = umask(0);
  umask(mask);
  return {false, static_cast<mode_t>(0666 & ~mask)};
}

void put_mode_back(const Archive& archive, ArchiveMode mode) {
  if (host_is_file(archive.host)) chmod(archive.host.c_str(), mode.mode);
}

DosChild arc_in_folder(const Archive& archive, const std::string& command) {
  DosChild child;
  child.argv = {"arc", command, archive.base};
  child.cwd = archive.folder;
  child.tmpdir = archive.folder;  // its scratch copy is renamed over the archive
  return child;
}

// Runs arc with the sources under their DOS names: each round gives arc
// links named by the DOS names, so that the members get them (and arc never
// asks about a name too long for it). Two sources with one DOS name go in
// different rounds, the later one replacing the earlier as on DOS.
int store_sources(const Archive& archive, char letter, std::vector<Source> sources) {
  const std::string command(1, static_cast<char>(letter | 0x20));
  const bool move = command == "m";
  // arc tells members apart by their exact name: a source takes the
  // spelling of the member that its DOS name already finds.
  std::vector<StoredMember> members;
  if (host_is_file(archive.host) && read_members(archive.dos.c_str(), &members)) {
    for (Source& s : sources) {
      for (const StoredMember& m : members) {
        if (member_name_is_safe(m.name) && equal_ignoring_case(m.name, s.name)) s.name = m.name;
      }
    }
  }
  int status = 0;
  std::vector<Source> pending = sources;
  while (!pending.empty()) {
    std::vector<Source> round, later;
    std::set<std::string> names;
    for (const Source& s : pending) (names.insert(upper_ascii(s.name)).second ? round : later).push_back(s);

    std::string stage;
    if (!make_work_folder(temp_parent(), "mivo-pkarc", &stage)) {
      tool_error(kTool, "cannot make a work folder");
      return 1;
    }
    DosChild child = arc_in_folder(archive, command);
    std::vector<std::string> links;
    for (const Source& s : round) {
      std::string link = stage + "/" + s.name;
      if (symlink(s.host.c_str(), link.c_str()) != 0) {
        tool_error(kTool, "cannot stage " + s.dos);
        link.clear();
      } else {
        child.argv.push_back(link);
      }
      links.push_back(link);
    }
    int arc_status = child.argv.size() > 3 ? dos_run(child) : 0;
    if (arc_status < 0) {
      tool_error(kTool, "cannot run arc");
      remove_work_folder(stage);
      return 1;
    }
    if (arc_status != 0) status = arc_status;

    // arc m removes each link that went into the archive; exactly those
    // sources are removed.
    if (move) {
      for (size_t i = 0; i < round.size(); ++i) {
        struct stat st;
        if (links[i].empty() || lstat(links[i].c_str(), &st) == 0 || errno != ENOENT) continue;
        if (!dos_delete(round[i].dos.c_str())) {
          tool_error(kTool, round[i].dos + " is in the archive but could not be removed");
          status = status != 0 ? status : 1;
        }
      }
    }
    remove_work_folder(stage);
    pending = later;
  }
  return status;
}

int add_files(char letter, const std::vector<std::string>& operands) {
  Archive archive;
  if (!resolve_archive(operands[0], &archive)) return 1;
  const bool exists = host_is_file(archive.host);
  if ((letter | 0x20) == 'f' && !exists) {
    tool_error(kTool, "archive " + archive.dos + " not found");
    return 1;
  }
  std::vector<Source> sources;
  bool all_found = collect_sources({operands.begin() + 1, operands.end()}, archive, &sources);
  if (sources.empty()) return 1;
  ArchiveMode mode = note_mode(archive);
  int status = store_sources(archive, letter, sources);
  put_mode_back(archive, mode);
  return status != 0 ? status : all_found ? 0 : 1;
}

int delete_members(const std::vector<std::string>& operands) {
  Archive archive;
  if (!resolve_archive(operands[0], &archive)) return 1;
  std::vector<StoredMember> members;
  if (!host_is_file(archive.host) || !read_members(archive.dos.c_str(), &members)) {
    tool_error(kTool, "archive " + archive.dos + " not found");
    return 1;
  }
  // arc matches names as stored, so each DOS name is given as stored.
  std::set<std::string> chosen;
  bool all_found = true;
  for (size_t i = 1; i < operands.size(); ++i) {
    bool found = false;
    for (const StoredMember& m : members) {
      if (member_matches(operands[i], m.name)) {
        chosen.insert(m.name);
        found = true;
      }
    }
    if (!found) {
      tool_error(kTool, upper_ascii(operands[i]) + " not found in " + archive.dos);
      all_found = false;
    }
  }
  if (chosen.empty()) return 1;
  DosChild child = arc_in_folder(archive, "d");
  for (const std::string& name : chosen) child.argv.push_back(name);
  ArchiveMode mode = note_mode(archive);
  int status = dos_run(child);
  put_mode_back(archive, mode);
  if (status < 0) {
    tool_error(kTool, "cannot run arc");
    return 1;
  }
  return status != 0 ? status : all_found ? 0 : 1;
}

}  // namespace

int run_pkarc(int argc, char** argv) {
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
