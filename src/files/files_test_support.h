// What the file-management tests share: a listed directory on the screen
// and the wait for a key that the script does not give.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "listing/directory_screen.h"
#include "listing/file_table.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "state/globals.h"
#include "support/fixture.h"
#include "support/unwritable.h"

class FilesTest : public MivoTest {
 protected:
  // The file list of a directory as start-up leaves it, with the given
  // entries tagged and the bar on entry `selected`.
  void show_list(const char* list_dir, const char* search_spec, std::initializer_list<int> tagged = {},
                 int selected = 0, int top = 0) {
    EXPECT_TRUE(ListDir.assign(list_dir));
    EXPECT_TRUE(SourceSpec.assign(search_spec));
    set_modes({ShellMode::FileList});
    ListView.line_width = kFileLineWidth;
    scan_directory();
    FileTags = {};
    ShellState.tagged_count = 0;
    for (int i : tagged) {
      FileTags.flags[i] = 1;
      ++ShellState.tagged_count;
    }
    ListView.selected = selected;
    ListView.top = top;
    ListView.bar_row = kListFirstRow + selected - top;
    draw_directory_screen(FileTags);
  }

  int index_of(const char* name) const {
    for (int i = 0; i < ListView.count; ++i) {
      if (std::string(FileTable.at(static_cast<size_t>(i)).name) == name) return i;
    }
    return -1;
  }

  // Runs f until it waits for a key that the script does not hold; false
  // when it ended without waiting.
  static bool waits_for_key(const std::function<void()>& f) {
    try {
      f();
    } catch (const KeyScriptEnded&) {
      return true;
    }
    return false;
  }

  static std::string screen_text(const VideoMemory& v, int r, int c, int n) {
    std::string s;
    for (int i = 0; i < n && c + i < kScreenCols; ++i) s += static_cast<char>(v.cells[r][c + i].ch);
    return s;
  }

  static ino_t inode(const std::string& host_path) {
    struct stat st;
    return stat(host_path.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  static bool folder_empty(const std::string& host_path) { return std::filesystem::is_empty(host_path); }

  static bool same_screen(const VideoMemory& a, const VideoMemory& b) {
    return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0;
  }
};

// Gives the folders and all they hold to the user without privileges.
inline bool give_to_normal_user(const std::vector<std::string>& tops) {
  for (const std::string& top : tops) {
    if (lchown(top.c_str(), 65534, 65534) != 0) return false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(top))
      if (lchown(e.path().c_str(), 65534, 65534) != 0) return false;
  }
  return true;
}

// Runs f as a user without privileges (root ignores permissions) in a
// child process, once the folders `owned` are given to that user; its
// result, or -1 when it could not drop them.
inline int as_normal_user(const std::vector<std::string>& owned, const std::function<bool()>& f) {
  if (geteuid() != 0) return f() ? 1 : 0;
  if (!give_to_normal_user(owned)) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
      _exit(3);
    _exit(f() ? 1 : 0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 3) return -1;
  return WEXITSTATUS(status);
}
