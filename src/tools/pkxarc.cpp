#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "dos/dos.h"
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
  std::string dos = join_dos(dest_dos, upper_ascii(name));
  if (dos.size() < kDosPathMax && dos_valid_83(upper_ascii(name).c_str()) && dos_host_path(dos.c_str(), &host) &&
      dos_host_exists(host.c_str())) {
    return host;
  }
  return dest_host + "/" + member_host_name(name);
}

// arc reads a copy of just the chosen members and extracts it into an empty
// folder inside the destination (so it never asks about a file that
// exists, and a member moves in by a rename); each member then takes its
// place under the host name that its DOS name finds.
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

  std::string work;
  if (!make_work_folder(dest_host, "mivo-pkxarc", &work)) {
    tool_error(kTool, "cannot write into " + dest_dos);
    return 1;
  }
  const std::string into = work + "/x";
  const std::string selection = work + "/selection.arc";
  if (mkdir(into.c_str(), 0700) != 0 || !write_selection(archive.file.dos.c_str(), members, selection)) {
    tool_error(kTool, "cannot write into " + dest_dos);
    remove_work_folder(work);
    return 1;
  }
  DosChild child;
  child.argv = {"arc", "xo", "../selection.arc"};  // arc's messages name no host folder
  child.cwd = into;
  child.tmpdir = work;
  int status = dos_run(child);
  if (status < 0) {
    tool_error(kTool, "cannot run arc");
    remove_work_folder(work);
    return 1;
  }
  if (stop_signal_seen() != 0) {
    remove_work_folder(work);
    return 128 + stop_signal_seen();
  }
  std::set<std::string> moved;
  for (const StoredMember& m : members) {
    if (!moved.insert(m.name).second) continue;
    std::string from = into + "/" + m.name;
    if (!host_is_file(from)) continue;  // arc said why
    std::string to = target_of(dest_dos, dest_host, m.name);
    std::string shown = join_dos(dest_dos, shown_member_name(upper_ascii(m.name)));
    if (!replace && access(to.c_str(), F_OK) == 0) {
      tool_error(kTool, shown + " exists, not replaced");
      all_found = false;
    } else if (rename(from.c_str(), to.c_str()) != 0) {
      tool_error(kTool, "cannot write " + shown);
      all_found = false;
    }
  }
  remove_work_folder(work);
  return status != 0 ? status : all_found ? 0 : 1;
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
    tool_error(kTool, arc_status < 0 ? "cannot run arc" : "cannot run " + spooler);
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
  const char option = static_cast<char>(args[0][1] & ~0x20);
  const size_t n = args.size();
  const bool fits = (option == 'E' && n == 3) || (option == 'X' && n >= 4) || (option == 'R' && n >= 3) ||
                    (option == 'P' && n >= 2);
  if (!fits) return usage();
  if (!tool_init_drives(kTool)) return 1;
  catch_stop_signals();
  Archive archive;
  if (!open_members(kTool, args[1], &archive.file, &archive.members)) return 1;
  if (option == 'P') return print(archive, {args.begin() + 2, args.end()});
  return extract(archive, args[2], {args.begin() + 3, args.end()}, option == 'R');
}
