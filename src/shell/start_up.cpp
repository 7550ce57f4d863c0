#include <cstdio>
#include <cstring>
#include <string>

#include "dos/attributes.h"
#include "dos/drives.h"
#include "dos/exit.h"
#include "dos/fixed_text.h"
#include "dos/names.h"
#include "dos/paths.h"
#include "listing/archive_reader.h"
#include "listing/archive_screen.h"
#include "listing/directory_screen.h"
#include "listing/file_table.h"
#include "screen/console.h"
#include "screen/direct.h"
#include "screen/window.h"
#include "shell/shell.h"
#include "state/paths.h"

namespace {

// The paths of the host can be longer than the DOS buffers; such an
// argument is refused whole before any screen work.
[[noreturn]] void refuse_long_path(const char* what) {
  std::fprintf(stderr, "mivo: path too long for an 80-character DOS path: %s\n", what);
  dos_exit(1);
}

// What the DOS rules did not find (no NAME.ARC, no archive in a folder
// NAME) is taken by what it is: a folder shows its empty list, and a file
// opens as an archive, so that one without the extension opens as Enter
// opens it and one that is none says so.
void take_what_is_named(const PathText& named) {
  if (named.contains_any("*?")) return;
  PathText full;
  uint8_t attrib = 0;
  if (!dos_canonical(named.c_str(), &full) || !dos_get_attributes(full.c_str(), &attrib)) return;
  if (attrib & kAttrDirectory) {
    PathText archives;
    if (!join_path(&archives, full.c_str(), "*.ARC")) return;
    SourceSpec = archives;
    ShellState.initial_mode = InitialMode::FileList;
  } else {
    SourceSpec = full;
    ShellState.initial_mode = InitialMode::ArchiveNamed;
  }
  ListDir = SourceSpec;
  cut_at_last_backslash(&ListDir);
}

void take_argument(const char* arg) {
  PathText named;
  if (!named.assign(arg)) refuse_long_path(arg);
  upper_case_dos(&named);
  if (!resolve_source_spec(named.c_str())) refuse_long_path(named.c_str());
  if (ShellState.initial_mode != InitialMode::FileList && !matches_ordinary_file(SourceSpec.c_str()))
    take_what_is_named(named);
}

void read_command_line(int argc, char** argv) {
  int arguments = argc - 1;
  if (arguments == 0) {
    if (!join_path(&SourceSpec, StartDir.c_str(), "*.ARC")) refuse_long_path(StartDir.c_str());
    ShellState.initial_mode = InitialMode::FileList;
  } else if (arguments == 1 && std::strcmp(argv[1], "r") == 0) {
    // Before upper-casing: R is an ordinary argument.
    console_printf("%s", banner_text());
    FarewellWritten = true;
    dos_exit(0);
  } else if (arguments == 1) {
    take_argument(argv[1]);
  }
  // Two or more: ignored, so the archive start fails on the empty name.
}

// Each pass reads the folder and runs steps until one asks for it to be
// read again; the bar goes back where it was before that step.
void file_list_loop() {
  ListView.selected = 0;
  ListView.bar_row = kListFirstRow;
  enter_mode(ShellMode::FileList);
  while (innermost_mode_is(ShellMode::FileList)) {
    scan_directory();
    ListView.line_width = kFileLineWidth;
    draw_directory_screen(FileTags);
    tell_if_list_empty();
    int32_t selected = 0, bar_row = 0, top = 0;
    StepResult result = StepResult::Stay;
    while (result == StepResult::Stay) {
      selected = ListView.selected;
      bar_row = ListView.bar_row;
      top = ListView.top;
      result = command_step(FileTags);
    }
    if (result == StepResult::Leave) leave_mode();
    ListView.selected = selected;
    ListView.bar_row = bar_row;
    ListView.top = top;
    ShellState.initial_mode = InitialMode::FileList;
  }
}

}  // namespace

void run_archive_list(int32_t bar_on) {
  read_archive_directory();
  run_listed_archive(bar_on);
}

void run_listed_archive(int32_t bar_on) {
  enter_mode(ShellMode::Archive);
  ListView.selected = 0;
  ListView.bar_row = kListFirstRow;
  ListView.text_col = 7;
  ListView.line_width = kMemberLineWidth;
  draw_archive_screen(MemberTags);
  ListView.selected = 0;
  show_member(MemberTags, bar_on);
  StepResult result = StepResult::Stay;
  while (result == StepResult::Stay) result = command_step(MemberTags);
  leave_mode();
}

void read_start_dir(PathText* buf) {
  int drive = dos_current_drive();
  PathText dir;
  dos_current_dir(drive, &dir);
  if (!buf->format("%c:\\%s", 'A' + drive, dir.c_str())) refuse_long_path(dir.c_str());
}

bool dos_form_of_argument(const char* arg, PathText* out, std::string* why) {
  std::string ignored;
  if (why == nullptr) why = &ignored;
  const bool host = std::strcmp(arg, "r") != 0 && dos_host_exists(arg);
  if (!host && std::strchr(arg, '/') == nullptr) {
    if (out->assign(arg)) return true;
    *why = "path too long for an 80-character DOS path";
    return false;
  }
  std::string path = arg;
  std::string mask;
  // A mask is no host name: map its folder and keep the mask as typed.
  size_t slash = path.find_last_of('/');
  if (!host && path.find_first_of("*?", slash + 1) != std::string::npos) {
    mask = path.substr(slash + 1);
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  PathText dos;
  DosHostPathError error = DosHostPathError::kNone;
  bool mapped = dos_from_host_path(path.c_str(), &dos, &error);
  if (mapped && mask.empty()) {
    *out = dos;
    return true;
  }
  if (mapped && join_path(out, dos.c_str(), mask.c_str())) return true;
  size_t folder_end = path.find_last_of('/');
  switch (mapped ? DosHostPathError::kTooLong : error) {
    case DosHostPathError::kNoFolder:
      *why = "the folder " + (folder_end == 0 ? std::string("/") : path.substr(0, folder_end)) + " does not exist";
      break;
    case DosHostPathError::kNoDrive:
      *why = "not a path on any drive (see MIVO_DRIVES)";
      break;
    case DosHostPathError::kNoDosName:
      *why = "no such file or folder, and no DOS name";
      break;
    default:
      *why = "path too long for an 80-character DOS path";
      break;
  }
  return false;
}

void mivo_start(int argc, char** argv) {
  // The window kit always writes straight into video memory; there is no
  // retrace or display blanking to choose here.
  wn_boxchars(0xDA, 0xBF, 0xC4, 0xB3, 0xC0, 0xD9);
  StartScreen = wn_saveregion(kVideoPage, 0, 0, 78, 23);
  screen_clear(3);
  read_start_dir(&StartDir);
  ListDir = StartDir;
  read_command_line(argc, argv);
  if (ShellState.initial_mode == InitialMode::FileList) {
    file_list_loop();
  } else {
    // With no file list underneath, Esc in this archive ends the program.
    run_archive_list();
  }
}
