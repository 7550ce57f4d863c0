#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "arc/arc.h"
#include "dos/error_words.h"
#include "dos/exec.h"
#include "dos/files.h"
#include "dos/fixed_text.h"
#include "dos/names.h"
#include "dos/paths.h"
#include "dos/replace_file.h"
#include "tools/tools.h"

namespace {

const char* const kTool = "pkxarc";

int usage() {
  std::fprintf(stderr,
               "usage: pkxarc -E ARCHIVE DEST            extract all members\n"
               "       pkxarc -X ARCHIVE DEST NAME...    extract members\n"
               "       pkxarc -R ARCHIVE DIR [NAME...]   extract, replacing existing files\n"
               "       pkxarc -P ARCHIVE [NAME...]       print members\n");
  return 2;
}

struct Archive {
  ToolArchive file;
  std::vector<StoredMember> members;
  ArchiveShape shape;
};

// The members that the requests choose, in archive order; no request means
// every member. all_found tells whether each request chose one.
std::vector<StoredMember> choose_members(const Archive& archive, const std::vector<std::string>& requests,
                                         bool* all_found) {
  std::vector<bool> chosen(archive.members.size(), true);
  if (!requests.empty()) chosen = members_named(kTool, archive.file.dos, archive.members, requests, all_found);
  if (requests.empty() && archive.members.empty()) {
    tool_error(kTool, "archive " + archive.file.dos + " contains no files");
    *all_found = false;
  }
  // A name with a path or a drive could write outside the destination
  // (arc would also refuse the whole archive for it), and one with control
  // bytes would reach the terminal in arc's progress line.
  std::vector<StoredMember> members;
  for (size_t i = 0; i < archive.members.size(); ++i) {
    if (!chosen[i]) continue;
    if (dos_member_name_safe(archive.members[i].name.c_str())) {
      members.push_back(archive.members[i]);
    } else if (archive.members[i].name.empty()) {
      tool_error(kTool, "member " + std::to_string(i + 1) + " of " + archive.file.dos +
                            " has no name and was not extracted");
      *all_found = false;
    } else {
      tool_error(kTool, "member \"" + shown_member_name(archive.members[i].name) +
                            "\" refused: its name holds a path, a drive or a control character");
      *all_found = false;
    }
  }
  return members;
}

// Where an extracted member goes: the host file that its DOS name already
// finds, or a new one under a host name that MIVO maps back to a DOS name.
std::string target_of(const std::string& dest_dos, const std::string& dest_host, const std::string& name) {
  std::string host;
  std::string dos = join_dos(dest_dos, dos_upper_string(name));
  if (dos.size() < kDosPathMax && dos_valid_83(dos_upper_string(name).c_str()) && dos_host_path(dos.c_str(), &host) &&
      dos_host_exists(host.c_str())) {
    return host;
  }
  return dest_host + "/" + member_host_name(name);
}

// What arc reads, in the folder where it extracts: longer than any member
// name (12 characters at most), so no member that arc writes can take it.
const char* const kChosen = "chosen-members.arc";

constexpr size_t kArcTmpdirMax = 80;

// The work folder, removed on every way out of an extraction.
struct WorkFolder {
  std::string host;
  ~WorkFolder() {
    if (host.empty()) return;
    // Most often all that is left: gone without a walk of the folder.
    unlink((host + "/" + kChosen).c_str());
    rmdir(host.c_str());
    remove_work_folder(host);
  }
};

// arc takes every name as a pattern and matches it case-sensitively: a
// name goes to it only when it is no pattern and no other member is called
// like it, so that it can only be that member.
bool name_is_literal(const std::vector<StoredMember>& all, const StoredMember& member) {
  if (member.name.find_first_of("*?[]\\") != std::string::npos) return false;
  int alike = 0;
  for (const StoredMember& m : all) alike += dos_equal_upper(m.name, member.name) ? 1 : 0;
  return alike == 1;
}

// arc walks the whole archive itself and fails for what lies outside the
// members we found: it is given the archive only when our walk began at
// its first byte and ended at an end marker or at the end of the file.
bool walked_whole(const Archive& archive) {
  if (archive.members.empty() || archive.members.front().position != 0) return false;
  const int64_t end = archive.members.back().position + archive.members.back().length;
  const ArchiveShape& shape = archive.shape;
  return shape.end_position == end &&
         (shape.end == ArcWalkEnd::kEndMarker || (shape.end == ArcWalkEnd::kEndOfFile && end == shape.length));
}

// How arc is to find the chosen members in the archive: the archive itself
// (all of it, or named members), else a copy of just those members.
bool give_arc_the_members(const Archive& archive, const std::vector<StoredMember>& members, const std::string& work,
                          DosChild* child) {
  const std::string link = work + "/" + kChosen;
  child->argv = {"arc", "xo", kChosen};  // arc's messages name no host folder
  std::vector<std::string> names;
  // arc refuses the whole archive for one name with a path in it.
  bool direct = walked_whole(archive);
  for (const StoredMember& m : archive.members) direct = direct && dos_member_name_safe(m.name.c_str());
  if (direct && members.size() != archive.members.size()) {
    for (const StoredMember& m : members) {
      direct = direct && name_is_literal(archive.members, m);
      names.push_back(m.name);
    }
  }
  if (direct && symlink(archive.file.host.c_str(), link.c_str()) == 0) {
    child->argv.insert(child->argv.end(), names.begin(), names.end());
    return true;
  }
  return write_selection(archive.file.dos.c_str(), members, link);
}

enum class Check { kGood, kMissing, kCrcFailed };

// Is the extracted file the member, byte for byte as the header says?
Check check_member(const std::string& file, const StoredMember& member) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Check::kMissing;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == member.unpacked_size;
  uint16_t crc = 0;
  uint8_t buf[1 << 16];
  ssize_t got = 0;
  while (ok && (got = read(fd, buf, sizeof buf)) > 0) crc = arc_crc16(crc, buf, static_cast<size_t>(got));
  close(fd);
  return ok && got == 0 && crc == member.crc ? Check::kGood : Check::kCrcFailed;
}

// Why arc could not write a member in full, when it is the disk's or the
// limit's doing rather than the archive's: 0 when neither.
int cut_short_by(const std::string& work, const std::string& file) {
  struct stat st;
  struct rlimit limit;
  if (stat(file.c_str(), &st) == 0 && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(st.st_size) >= limit.rlim_cur) {
    return EFBIG;
  }
  struct statvfs fs;
  if (statvfs(work.c_str(), &fs) == 0) {
    const uint64_t free_blocks = geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    if (free_blocks * fs.f_frsize < (uint64_t{1} << 16) || (fs.f_files != 0 && fs.f_favail == 0)) return ENOSPC;
  }
  return 0;
}

// The file's bytes and time copied into a new file that replaces the one
// at the DOS path (a link stays a link, pointing to the new file).
bool replace_file(const std::string& from, const char* dos, int* err) {
  DosNewFile out;
  errno = 0;
  if (!dos_new_file(dos, &out)) {
    *err = errno != 0 ? errno : EACCES;
    return false;
  }
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  bool ok = in >= 0 && fstat(in, &st) == 0 && dos_copy_bytes(in, out.handle) == kDosCopied;
  if (!ok) *err = errno;
  if (in >= 0) close(in);
  // A time that the file system cannot keep is no failure.
  if (ok) dos_new_file_stamp(&out, static_cast<int64_t>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec);
  if (ok && !dos_new_file_commit(&out)) {
    *err = errno;
    return false;
  }
  if (!ok) dos_new_file_discard(&out);
  return ok;
}

bool rename_no_replace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

// An extracted, checked member takes its place. Without replace an
// existing file stays; with it, the file (or the file a link points to) is
// replaced whole. 0 when it is in place, else the status of the failure.
int place_member(const std::string& from, const std::string& to, const std::string& shown, bool replace) {
  struct stat st;
  if (rename_no_replace(from, to)) return 0;
  int err = errno;
  if (err == EEXIST && !replace) {
    tool_error(kTool, shown + " exists, not replaced");
    return 1;
  }
  PathText dos;
  if (err == EEXIST && lstat(to.c_str(), &st) == 0 && dos_from_host_path(to.c_str(), &dos)) {
    if (replace_file(from, dos.c_str(), &err)) return 0;
  }
  if (err == EEXIST) {
    tool_error(kTool, "cannot write " + shown + ": it cannot be replaced");
    return 1;
  }
  WriteFailure why = write_failure(err);
  tool_error(kTool, "cannot write " + shown + ": " + why.words);
  return why.status;
}

// arc extracts into a fresh folder inside the destination (so it never
// asks about a file that exists, and a member moves in by a rename). Each
// member takes its place under the host name that its DOS name finds, and
// only when arc finished and the file is the member as its CRC says: an
// extraction that was cut short or stopped leaves nothing behind.
int extract(const Archive& archive, const std::string& dest_operand, const std::vector<std::string>& requests,
            bool replace) {
  std::string dest_dos, dest_host;
  if (!full_dos_path(dest_operand, &dest_dos) || !dos_host_path(dest_dos.c_str(), &dest_host) ||
      !host_is_folder(dest_host)) {
    tool_error(kTool, "destination " + (dest_dos.empty() ? dest_operand : dest_dos) + " does not exist");
    return 1;
  }
  bool all_found = true;
  std::vector<StoredMember> members = choose_members(archive, requests, &all_found);
  if (members.empty()) return 1;

  WorkFolder work;
  DosChild child;
  errno = 0;
  if (!make_work_folder(dest_host, "mivo-pkxarc", &work.host) ||
      !give_arc_the_members(archive, members, work.host, &child)) {
    WriteFailure why = write_failure(errno);
    tool_error(kTool, "cannot write into " + dest_dos + ": " + why.words);
    return why.status;
  }
  const std::string& into = work.host;
  // With two members of one stored name, arc leaves the later one. Where
  // each goes is found while the folders read for the destination are
  // still known.
  std::vector<const StoredMember*> last;
  std::set<std::string> seen;
  for (size_t i = members.size(); i-- > 0;) {
    if (seen.insert(members[i].name).second) last.push_back(&members[i]);
  }
  std::reverse(last.begin(), last.end());
  std::vector<std::string> targets;
  for (const StoredMember* m : last) targets.push_back(target_of(dest_dos, dest_host, m->name));
  child.cwd = into;
  child.tmpdir = work.host;
  // arc cuts a TMPDIR of more than about 83 characters and then cannot
  // make its temporary files: below a deep destination it gets a folder of
  // its own in the temporary folder.
  WorkFolder arc_temp;
  if (work.host.size() > kArcTmpdirMax) {
    if (!make_work_folder(temp_folder(), "mivo-pkxarc", &arc_temp.host)) {
      WriteFailure why = write_failure(errno);
      tool_error(kTool, "cannot write into " + temp_folder() + ": " + why.words);
      return why.status;
    }
    child.tmpdir = arc_temp.host;
  }
  if (stop_signal_seen() != 0) return 128 + stop_signal_seen();
  const int status = dos_run(child);
  if (status < 0) {
    tool_error(kTool, "cannot run arc: " + dos_error_words(-status));
    return 1;
  }
  if (stop_signal_seen() != 0) return 128 + stop_signal_seen();
  if (status == 128 + SIGXFSZ) {
    tool_error(kTool, "nothing extracted into " + dest_dos + ": the file-size limit was reached");
    return status;
  }
  if (status > 128) return status;  // ended by Ctrl-C or another signal

  std::vector<Check> checks;
  bool any_bad = false;
  for (const StoredMember* m : last) {
    checks.push_back(check_member(into + "/" + m->name, *m));
    if (checks.back() == Check::kGood) continue;
    any_bad = true;
    if (int cut = cut_short_by(work.host, into + "/" + m->name); cut != 0) {
      WriteFailure why = write_failure(cut);
      tool_error(kTool, "nothing extracted into " + dest_dos + ": " + why.words);
      return why.status;
    }
  }
  if (status != 0 && !any_bad) {
    tool_error(kTool, "arc failed; nothing extracted into " + dest_dos);
    return status;
  }
  bool all_checked = true;
  int place_status = 0;
  for (size_t i = 0; i < last.size(); ++i) {
    if (stop_signal_seen() != 0) return 128 + stop_signal_seen();
    const std::string& name = last[i]->name;
    std::string shown = join_dos(dest_dos, shown_member_name(dos_upper_string(name)));
    if (checks[i] != Check::kGood) {
      tool_error(kTool, shown + (checks[i] == Check::kMissing ? " was not extracted"
                                                              : " failed its CRC check and was not extracted"));
      all_checked = false;
    } else if (int failed = place_member(into + "/" + name, targets[i], shown, replace); failed != 0) {
      // A full disk or the limit is said by its own status.
      if (place_status <= 1) place_status = failed;
    }
  }
  if (status != 0) return status;
  if (place_status != 0) return place_status;
  return all_found && all_checked ? 0 : 1;
}

// The text of one member as arc prints it (with a form feed after it),
// given to the spooler as list shows it: DOS text converted, each member
// on its own, so that one's Ctrl-Z ends only its own text. What arc gives
// past kDosTextMax goes as it is. Returns arc's status, -1 when arc cannot
// be started; spooling turns false once the spooler takes no more.
int print_member(const Archive& archive, const StoredMember& member, const std::string& work, int spool,
                 bool* spooling) {
  const std::string selection = work + "/selection.arc";
  int pipefd[2];
  if (!write_selection(archive.file.dos.c_str(), {member}, selection) || pipe2(pipefd, O_CLOEXEC) != 0) {
    tool_error(kTool, "cannot make a work folder");
    return 1;
  }
  DosChild arc;
  arc.argv = {"arc", "p", "selection.arc"};
  arc.cwd = work;
  arc.stdout_fd = pipefd[1];
  const int pid = dos_spawn(arc);
  close(pipefd[1]);
  std::string bytes, text;
  ReadEnd end = read_up_to(pipefd[0], kDosTextMax, &bytes);
  if (end == ReadEnd::kEnd) {
    const bool feed = !bytes.empty() && bytes.back() == '\f';
    if (feed) bytes.pop_back();
    if (dos_text_converted(bytes, &text)) bytes.swap(text);
    if (feed) bytes.push_back('\f');
  }
  // The rest of an overlong text is copied through; the pipe is read to
  // its end even when the spooler is gone, so that arc ends by itself.
  for (;;) {
    if (*spooling) *spooling = write_all(spool, bytes);
    if (end != ReadEnd::kMore) break;
    bytes.clear();
    end = read_up_to(pipefd[0], kDosTextMax, &bytes);
  }
  close(pipefd[0]);
  return dos_wait(pid);
}

int print(const Archive& archive, const std::vector<std::string>& requests) {
  std::string spooler = find_on_path("lp");
  if (spooler.empty()) spooler = find_on_path("lpr");
  if (spooler.empty()) {
    tool_error(kTool, "no print spooler: neither lp nor lpr is installed");
    return 1;
  }
  bool all_found = true;
  std::vector<StoredMember> members = choose_members(archive, requests, &all_found);
  if (members.empty()) return 1;
  std::string work;
  int spool[2];
  if (!make_work_folder(temp_folder(), "mivo-pkxarc", &work)) {
    tool_error(kTool, "cannot make a work folder");
    return 1;
  }
  if (pipe2(spool, O_CLOEXEC) != 0) {
    tool_error(kTool, "cannot make a work folder");
    remove_work_folder(work);
    return 1;
  }
  DosInterruptsToChild interrupts;
  signal(SIGPIPE, SIG_IGN);  // a spooler that ends early stops the writing
  DosChild printer;
  printer.argv = {spooler};
  printer.stdin_fd = spool[0];
  const int printer_pid = dos_spawn(printer);
  close(spool[0]);
  bool spooling = printer_pid > 0;
  int arc_status = 0;
  for (size_t i = 0; spooling && i < members.size(); ++i) {
    int status = print_member(archive, members[i], work, spool[1], &spooling);
    if (arc_status == 0) arc_status = status;
    if (status < 0 || status > 128 || stop_signal_seen() != 0) break;  // arc is missing, or a stop came
  }
  close(spool[1]);
  const int printer_status = dos_wait(printer_pid);
  remove_work_folder(work);
  if (arc_status < 0 || printer_pid < 0) {
    tool_error(kTool, arc_status < 0 ? "cannot run arc: " + dos_error_words(-arc_status)
                                     : "cannot run " + spooler + ": " + dos_error_words(-printer_pid));
    return 1;
  }
  if (stop_signal_seen() != 0) return 128 + stop_signal_seen();
  if (arc_status != 0) return arc_status;
  if (printer_status != 0) return printer_status;
  return all_found ? 0 : 1;
}

}  // namespace

int run_pkxarc(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0].size() != 2 || args[0][0] != '-') return usage();
  const char option = static_cast<char>(dos_upper(static_cast<unsigned char>(args[0][1])));
  const size_t n = args.size();
  const bool fits = (option == 'E' && n == 3) || (option == 'X' && n >= 4) || (option == 'R' && n >= 3) ||
                    (option == 'P' && n >= 2);
  if (!fits) return usage();
  if (!tool_init_drives(kTool)) return 1;
  // A file-size limit must end in a message and a tidy folder, not in a signal.
  signal(SIGXFSZ, SIG_IGN);
  catch_stop_signals();
  Archive archive;
  if (!open_members(kTool, args[1], &archive.file, &archive.members, &archive.shape)) return 1;
  if (option == 'P') return print(archive, {args.begin() + 2, args.end()});
  return extract(archive, args[2], {args.begin() + 3, args.end()}, option == 'R');
}
