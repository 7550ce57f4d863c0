#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>
#include <thread>

#include "arc/arc.h"
#include "dos/attributes.h"
#include "dos/error_words.h"
#include "dos/exec.h"
#include "dos/files.h"
#include "dos/find.h"
#include "dos/fixed_text.h"
#include "dos/names.h"
#include "dos/paths.h"
#include "dos/pinned.h"
#include "dos/replace_file.h"
#include "dos/scratch.h"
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

// An archive the user may not write is never rewritten: DOS's read-only
// attribute holds for root as well.
bool refuse_read_only(const ToolArchive& archive) {
  uint8_t attrib = 0;
  if (!archive.exists || !dos_get_attributes(archive.dos.c_str(), &attrib) || (attrib & kAttrReadOnly) == 0) {
    return false;
  }
  tool_error(kTool, "archive " + archive.dos + " is read-only");
  return true;
}

// Is the file that a search found the archive itself, also through a link?
// Only a file of the archive's size can be: the others need no look.
bool is_the_archive(const ToolArchive& archive, int64_t archive_size, const DosFindResult& hit,
                    const DosPinned& pin) {
  if (!archive.exists || static_cast<int64_t>(hit.size) != archive_size) return false;
  struct stat target;
  return stat(pin.host.c_str(), &target) == 0 && target.st_dev == archive.dev && target.st_ino == archive.ino;
}

// The files that a DOS name or pattern finds, as DOS finds ordinary files:
// a name given in full finds a hidden file too, a pattern does not. False
// when it finds none; the archive itself it finds but leaves out.
bool find_sources(const std::string& full, const ToolArchive& archive, int64_t archive_size,
                  std::vector<Source>* found) {
  const size_t cut = full.rfind('\\');
  const std::string dir = full.substr(0, cut == 2 ? 3 : cut);
  const bool pattern = full.find_first_of("*?", cut) != std::string::npos;
  DosFind find;
  DosFindResult hit;
  bool any = false;
  for (bool more = dos_find_first(full.c_str(), pattern ? 0 : kAttrHidden, &find, &hit); more;
       more = dos_find_next(&find, &hit)) {
    any = true;
    DosPinned pin = dos_pin_found(find.folder, hit.host, hit.dev, hit.ino);
    if (is_the_archive(archive, archive_size, hit, pin)) continue;
    found->push_back(Source{join_dos(dir, hit.name), hit.name, std::move(pin)});
  }
  return any;
}

// The files that the operands name, each once; false when one names none.
bool collect_sources(const std::vector<std::string>& operands, const ToolArchive& archive,
                     std::vector<Source>* sources) {
  bool all_found = true;
  std::set<std::string> seen;
  struct stat st;
  const int64_t archive_size = archive.exists && stat(archive.host.c_str(), &st) == 0 ? st.st_size : -1;
  for (const std::string& operand : operands) {
    std::string full;
    if (!full_dos_path(operand, &full)) {
      tool_error(kTool, "invalid file name " + operand);
      all_found = false;
      continue;
    }
    std::vector<Source> found;
    if (!find_sources(full, archive, archive_size, &found)) {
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

// The bytes that a folder's file system still has room for the user.
int64_t room_left(const std::string& folder) {
  struct statvfs fs;
  if (statvfs(folder.c_str(), &fs) != 0) return INT64_MAX;
  return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}
// Less room than this after arc failed: its last buffered write did not fit.
constexpr int64_t kArcWriteSlack = 64 * 1024;

bool memory_folder_usable() {
  struct statfs fs;
  const long kTmpfsMagic = 0x01021994;
  return statfs("/dev/shm", &fs) == 0 && fs.f_type == kTmpfsMagic && access("/dev/shm", W_OK | X_OK) == 0;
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

// 0, or the status of the failure, said as the tool.
int make_scratch(const ToolArchive& archive, Scratch* scratch) {
  if (make_work_folder(archive.folder, "mivo-pkarc", &scratch->folder)) return 0;
  WriteFailure failure = write_failure(errno);
  scratch->folder.clear();
  tool_error(kTool, "cannot write beside archive " + archive.dos + ": " + failure.words);
  return failure.status;
}

// The size and CRC-16 of a file's bytes, as a header holds them.
bool file_crc(const char* dos_path, int64_t* size, uint16_t* crc) {
  int handle = dos_open(dos_path, kDosRead);
  if (handle < 0) return false;
  std::vector<uint8_t> buf(1 << 16);
  *size = 0;
  *crc = 0;
  long got;
  while ((got = dos_read(handle, buf.data(), buf.size())) > 0) {
    *crc = arc_crc16(*crc, buf.data(), static_cast<size_t>(got));
    *size += got;
  }
  dos_close(handle);
  return got == 0;
}

// Is a source's member in the archive whole: its name, its unpacked size
// and the CRC of the source's bytes, its data within the file?
bool stored_whole(const std::vector<StoredMember>& members, const ArchiveShape& shape, const std::string& name,
                  const char* source_dos) {
  int64_t size = 0;
  uint16_t crc = 0;
  if (!file_crc(source_dos, &size, &crc)) return false;
  for (const StoredMember& m : members) {
    if (dos_equal_upper(m.name, name) && member_whole(m, shape) && m.unpacked_size == size && m.crc == crc) {
      return true;
    }
  }
  return false;
}

// Removes the sources that went into the archive: each by the DOS name
// that names its host file now, and only when the walk finds its member
// whole in the archive; one that changed is left alone.
int remove_moved(const ToolArchive& archive, const std::vector<Source>& round, const std::vector<std::string>& links) {
  std::vector<StoredMember> members;
  ArchiveShape shape;
  if (!read_archive(archive.dos.c_str(), &members, &shape)) members.clear();
  int status = 0;
  for (size_t i = 0; i < round.size(); ++i) {
    struct stat st;
    if (links[i].empty()) continue;
    if (lstat(links[i].c_str(), &st) == 0 || errno != ENOENT) {
      tool_error(kTool, round[i].dos + " was not moved into " + archive.dos + "; it was left");
      status = 1;
      continue;
    }
    PathText now;
    if (!dos_pinned_current(round[i].pin, &now)) {
      tool_error(kTool, round[i].dos + " changed since it was chosen; it is in the archive and was left");
      status = 1;
    } else if (!stored_whole(members, shape, round[i].name, now.c_str())) {
      tool_error(kTool, round[i].dos + " is not whole in " + archive.dos + "; it was left");
      status = 1;
    } else if (!dos_delete(now.c_str())) {
      tool_error(kTool, round[i].dos + " is in the archive but could not be removed");
      status = 1;
    }
  }
  return status;
}

// Why arc may not be let at the archive: it adds inside a member cut short
// (the new member cannot be read back), and refuses a stub or a later
// method itself. "" when it may.
std::string unfit_for_arc(const std::vector<StoredMember>& members, const ArchiveShape& shape) {
  std::string damage = archive_damage(members, shape);
  if (!damage.empty()) return "it is damaged: " + damage;
  if (shape.first > 0) return std::to_string(shape.first) + " bytes come before its first member";
  if (shape.end == ArcWalkEnd::kMethodAbove9) {
    return "it holds a member of a later method at offset " + std::to_string(shape.end_position);
  }
  return "";
}

// The bytes after the end marker, which arc drops when it rewrites the
// archive; "" when there are none.
bool read_tail(const ToolArchive& archive, const ArchiveShape& shape, std::string* tail) {
  tail->clear();
  if (shape.end != ArcWalkEnd::kEndMarker || shape.end_position + 2 >= shape.length) return true;
  int handle = dos_open(archive.dos.c_str(), kDosRead);
  if (handle < 0) return false;
  tail->resize(static_cast<size_t>(shape.length - shape.end_position - 2));
  long got = dos_read_at(handle, shape.end_position + 2, tail->data(), tail->size());
  dos_close(handle);
  return got == static_cast<long>(tail->size());
}

// Leaves the user's tail after the end marker of arc's new archive, and
// nothing else: when arc stores a member that did not compress it leaves
// bytes of its own after its marker, and those are no one's. A failure cuts
// the archive back to what arc made. 0, or the status of the failure, said
// as the tool.
int settle_tail(const ToolArchive& archive, const std::string& tail) {
  std::vector<StoredMember> members;
  ArchiveShape shape;
  const std::string lost = "the bytes after the end marker of archive " + archive.dos + " are lost: ";
  if (!read_archive(archive.dos.c_str(), &members, &shape) || shape.end != ArcWalkEnd::kEndMarker) {
    if (tail.empty()) return 0;
    tool_error(kTool, lost + "arc left no end marker to put them after");
    return 1;
  }
  const int64_t end = shape.end_position + 2;
  if (tail.empty() && end == shape.length) return 0;
  int handle = dos_open(archive.dos.c_str(), kDosWrite);
  bool ok = handle >= 0 && dos_seek(handle, end, SEEK_SET) == end && dos_truncate_here(handle) &&
            dos_write(handle, tail.data(), tail.size()) == static_cast<long>(tail.size());
  WriteFailure failure = write_failure(errno);
  if (!ok && handle >= 0 && dos_seek(handle, end, SEEK_SET) == end) dos_truncate_here(handle);
  if (handle >= 0) dos_close(handle);
  // Without a tail of the user's the archive is whole either way.
  if (ok || tail.empty()) return 0;
  tool_error(kTool, lost + failure.words);
  return failure.status;
}

// Above this many files the links are made and removed by several
// threads, each in a folder of its own: a folder takes one change at a
// time, and staging thousands of files one by one cost as much as arc's
// own work.
constexpr size_t kFilesPerStager = 1000;
constexpr size_t kMostStagers = 4;

// The folders of the links in the memory folder: the folder itself, or
// one folder for each thread; none when one cannot be made (errno).
std::vector<std::string> stage_folders(const std::string& memory, size_t files) {
  const size_t k = std::clamp<size_t>(files / kFilesPerStager, 1, kMostStagers);
  if (k == 1) return {memory};
  std::vector<std::string> folders;
  for (size_t i = 0; i < k; ++i) {
    folders.push_back(memory + "/" + std::to_string(i));
    if (mkdir(folders.back().c_str(), 0700) != 0) return {};
  }
  return folders;
}

// work(0) ... work(k - 1), at once where threads can be had.
template <class Work>
void in_parallel(size_t k, const Work& work) {
  std::vector<std::thread> threads;
  for (size_t t = 1; t < k; ++t) {
    try {
      threads.emplace_back(work, t);
    } catch (const std::system_error&) {
      work(t);
    }
  }
  work(0);
  for (std::thread& thread : threads) thread.join();
}

// A link named by its DOS name to each source, source i in folder i % k;
// "" where none could be made, with its errno in errors.
void stage_links(const std::vector<std::string>& stages, const std::vector<Source>& round,
                 std::vector<std::string>* links, std::vector<int>* errors) {
  links->assign(round.size(), "");
  errors->assign(round.size(), 0);
  const size_t k = stages.size();
  in_parallel(k, [&](size_t t) {
    // Made in the open folder: the folder's path is not walked again for
    // every link.
    int fd = open(stages[t].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = t; i < round.size(); i += k) {
      if (fd >= 0 && symlinkat(round[i].pin.host.c_str(), fd, round[i].name.c_str()) == 0) {
        (*links)[i] = stages[t] + "/" + round[i].name;
      } else {
        (*errors)[i] = errno;
      }
    }
    if (fd >= 0) close(fd);
  });
}

// Removes the links that stage_links made, as many at once; the folders go
// with the work folder.
void unstage(const std::vector<std::string>& stages, const std::vector<std::string>& links) {
  const size_t k = stages.size();
  in_parallel(k, [&](size_t t) {
    int fd = open(stages[t].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    for (size_t i = t; i < links.size(); i += k) {
      if (!links[i].empty()) unlinkat(fd, links[i].c_str() + stages[t].size() + 1, 0);
    }
    close(fd);
  });
}

// Runs arc with the sources under their DOS names: each round gives arc
// links named by the DOS names in a folder of their own, so that the
// members get them (and arc never asks about a name too long for it), and
// one wildcard over each of its folders, so that arc reads them once and takes each
// name as it stands. Two sources with one DOS name go in different rounds,
// the later one replacing the earlier as on DOS.
int store_sources(const ToolArchive& archive, char letter, std::vector<Source> sources) {
  const std::string command(1, static_cast<char>(dos_lower(static_cast<unsigned char>(letter))));
  const bool move = command == "m";
  // arc tells members apart by their exact name: a source takes the
  // spelling of the member that its DOS name already finds.
  std::vector<StoredMember> members;
  if (archive.exists && read_members(archive.dos.c_str(), &members)) {
    for (Source& s : sources) {
      for (const StoredMember& m : members) {
        if (dos_member_name_safe(m.name.c_str()) && dos_equal_upper(m.name, s.name)) s.name = m.name;
      }
    }
  }
  std::vector<Source> pending = sources;
  while (!pending.empty()) {
    if (stop_signal_seen() != 0) return 128 + stop_signal_seen();
    std::vector<Source> round, later;
    std::set<std::string> names;
    for (const Source& s : pending) (names.insert(dos_upper_string(s.name)).second ? round : later).push_back(s);

    std::string tail;
    if (host_is_file(archive.host)) {
      std::vector<StoredMember> stored;
      ArchiveShape shape;
      if (!read_archive(archive.dos.c_str(), &stored, &shape) || !read_tail(archive, shape, &tail)) {
        tool_error(kTool, "cannot read archive " + archive.dos);
        return 1;
      }
      std::string unfit = unfit_for_arc(stored, shape);
      if (!unfit.empty()) {
        tool_error(kTool, "archive " + archive.dos + " is left as it is: " + unfit);
        return 1;
      }
    }

    // A work folder beside the archive: arc writes its new archive there
    // (TMPDIR), on the archive's file system, so that it is renamed over the
    // old one, and a failed run leaves it there to be removed. The links
    // are in a folder of their own, which the wildcard reads: inside it for
    // one file, on a memory file system for many, where making and removing
    // links is cheapest.
    Scratch scratch, memory;
    if (int status = make_scratch(archive, &scratch); status != 0) return status;
    std::vector<std::string> stages = {scratch.folder + "/in"};
    if (round.size() > 1 && memory_folder_usable() && make_work_folder("/dev/shm", "mivo-pkarc", &memory.folder)) {
      stages = stage_folders(memory.folder, round.size());
      if (stages.empty()) {
        WriteFailure failure = write_failure(errno);
        tool_error(kTool, "cannot stage the files: " + failure.words);
        return failure.status;
      }
    } else if (mkdir(stages[0].c_str(), 0700) != 0) {
      WriteFailure failure = write_failure(errno);
      tool_error(kTool, "cannot write beside archive " + archive.dos + ": " + failure.words);
      return failure.status;
    }
    DosChild child;
    child.argv = {"arc", command, archive.base};
    child.cwd = archive.folder;
    child.tmpdir = scratch.folder;
    std::vector<std::string> links;
    std::vector<int> errors;
    stage_links(stages, round, &links, &errors);
    bool staged = false;
    for (size_t i = 0; i < round.size(); ++i) {
      if (links[i].empty()) {
        tool_error(kTool, "cannot stage " + round[i].dos + ": " + write_failure(errors[i]).words);
      } else {
        staged = true;
      }
    }
    if (!staged) return 1;
    for (const std::string& stage : stages) child.argv.push_back(stage + "/*");
    // Not dos_run: a stop that comes while arc runs is noted as any other
    // (Ctrl-C reaches arc from the terminal too), and arc is let finish.
    int arc_status = dos_wait(dos_spawn(child));
    if (arc_status < 0) {
      tool_error(kTool, "cannot run arc: " + dos_error_words(-arc_status));
      return 1;
    }
    // A failed run leaves the archive and every source as they were; arc
    // says only that a write failed, so a disk left without room tells why.
    if (arc_status != 0 && arc_status < 128 && room_left(scratch.folder) < kArcWriteSlack) {
      tool_error(kTool, "cannot write archive " + archive.dos + ": the disk is full; it is unchanged");
      return 28;
    }
    if (arc_status != 0) return arc_status;
    if (int status = settle_tail(archive, tail); status != 0) return status;
    // arc m removes each link that went into the archive.
    if (move && remove_moved(archive, round, links) != 0) return 1;
    unstage(stages, links);
    pending = later;
  }
  return 0;
}

int add_files(char letter, const std::vector<std::string>& operands) {
  ToolArchive archive;
  if (!resolve_archive(kTool, operands[0], &archive)) return 1;
  if (dos_upper(static_cast<unsigned char>(letter)) == 'F' && !archive.exists) {
    tool_error(kTool, "archive " + archive.dos + " not found");
    return 1;
  }
  if (refuse_read_only(archive)) return 1;
  std::vector<Source> sources;
  bool all_found = collect_sources({operands.begin() + 1, operands.end()}, archive, &sources);
  if (sources.empty()) return 1;
  mode_t mode = mode_to_keep(archive);
  int status = store_sources(archive, letter, sources);
  if (host_is_file(archive.host) && chmod(archive.host.c_str(), mode) != 0) {
    // The members are in; only the archive's permissions are arc's (0600).
    tool_error(kTool, "cannot keep the permissions of archive " + archive.dos + ": " + write_failure(errno).words);
    if (status == 0) status = 1;
  }
  return status != 0 ? status : all_found ? 0 : 1;
}

// The archive without the chosen members, written beside it and renamed
// over it only when complete: the stub before the first header, the kept
// members, and whatever follows the members that the walk read (the end
// marker and a tail, a member of a later method and all after it) go into
// it as they are. arc is not asked: it takes every name as a pattern (a
// member may be named *.TXT), and it would drop the stub and the tail.
int rewrite_without(const ToolArchive& archive, const std::vector<StoredMember>& kept, const ArchiveShape& shape) {
  DosNewFile fresh;
  if (!dos_new_file(archive.dos.c_str(), &fresh)) {
    WriteFailure failure = write_failure(errno);
    tool_error(kTool, "cannot write beside archive " + archive.dos + ": " + failure.words);
    return failure.status;
  }
  int in = dos_open(archive.dos.c_str(), kDosRead);
  bool ok = in >= 0;
  if (ok) {
    SpanWriter w(in, fresh.handle);
    ok = w.copy(0, shape.first);
    for (size_t i = 0; ok && i < kept.size(); ++i) ok = w.copy(kept[i].position, kept[i].length);
    const uint8_t end_marker[2] = {kArcMarker, 0};
    if (shape.rest < shape.length) {
      ok = ok && w.copy(shape.rest, shape.length - shape.rest);
    } else if (kept.empty() || member_whole(kept.back(), shape)) {
      // A member cut short ends the file as it did; after it, a marker would
      // only be read as its data.
      ok = ok && w.put(end_marker, 2);
    }
    ok = ok && w.finish();
  }
  int err = errno;
  if (in >= 0) dos_close(in);
  if (ok && stop_signal_seen() != 0) {
    dos_new_file_discard(&fresh);
    return 128 + stop_signal_seen();
  }
  if (ok) {
    ok = dos_new_file_commit(&fresh);
    err = errno;
  } else {
    dos_new_file_discard(&fresh);
  }
  if (ok) return 0;
  WriteFailure failure = write_failure(err);
  tool_error(kTool, "cannot write archive " + archive.dos + ": " + failure.words + "; it is unchanged");
  return failure.status;
}

int delete_members(const std::vector<std::string>& operands) {
  ToolArchive archive;
  std::vector<StoredMember> members;
  ArchiveShape shape;
  if (!open_members(kTool, operands[0], &archive, &members, &shape) || refuse_read_only(archive)) return 1;
  // Where the walk cannot tell where a member ends, no member can be cut
  // out without the risk of cutting into another.
  if (shape.end == ArcWalkEnd::kInvalidMarker || shape.end == ArcWalkEnd::kCutHeader) {
    tool_error(kTool, "archive " + archive.dos + " is left as it is: it is damaged: " + archive_damage(members, shape));
    return 1;
  }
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
  if (int status = rewrite_without(archive, kept, shape); status != 0) return status;
  return all_found ? 0 : 1;
}

int run_pkarc_command(const std::vector<std::string>& args) {
  if (args.size() >= 4 && dos_equal_upper(args[0], "-oct") && args[1].size() == 1 &&
      std::string("AFMUafmu").find(args[1][0]) != std::string::npos) {
    if (!tool_init_drives(kTool)) return 1;
    return add_files(args[1][0], {args.begin() + 2, args.end()});
  }
  if (args.size() >= 3 && dos_equal_upper(args[0], "-D")) {
    if (!tool_init_drives(kTool)) return 1;
    return delete_members({args.begin() + 1, args.end()});
  }
  return usage();
}

}  // namespace

int run_pkarc(int argc, char** argv) {
  // A full disk must end in a message and a tidy folder, not in a signal.
  signal(SIGXFSZ, SIG_IGN);
  catch_stop_signals();
  int status = run_pkarc_command({argv + 1, argv + argc});
  // Whatever a stop left registered goes, and the stop is the status.
  if (stop_signal_seen() != 0) {
    dos_scratch_remove_all();
    return 128 + stop_signal_seen();
  }
  return status;
}
