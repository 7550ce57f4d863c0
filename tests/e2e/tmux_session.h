// Runs a program in a detached tmux session at 80 x 25, types into it and
// reads the pane back, for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

class TmuxSession {
 public:
  // Starts the command (run by sh -c in the working directory, with the
  // environment entries added). Each session has its own tmux server.
  TmuxSession(const std::string& command, const std::string& cwd,
              const std::vector<std::string>& env = {}, int width = 80, int height = 25);
  ~TmuxSession();

  // tmux key names ("Down", "Escape", "M-x", "Enter") or literal text.
  void send_keys(const std::string& keys);
  void send_text(const std::string& text);
  // The pane's text, one line a row (trailing blanks kept to the width).
  std::vector<std::string> capture();
  // The pane with SGR escapes (capture-pane -e).
  std::string capture_escaped();
  // The same with every cell of a row, trailing blanks too (-N).
  std::string capture_escaped_padded();
  // Waits until the pane shows the text; false after timeout_ms.
  bool wait_for(const std::string& text, int timeout_ms = 5000);
  // Waits until the program has ended; its exit status, or -1 on time-out.
  int wait_exit(int timeout_ms = 5000);
  void resize(int width, int height);
  // The process id of the program named so (a descendant of the pane's
  // shell), or 0.
  int program_pid(const std::string& name);
  // Waits until the program named so waits for a key with all it drew
  // shown, and gives the pane's rows then (empty after timeout_ms).
  std::vector<std::string> settled(const std::string& program, int timeout_ms = 5000);
  // The pane's text as one string.
  std::string screen_text();
  // A tmux format for the pane ("#{cursor_x}", "#{alternate_on}").
  std::string display(const std::string& format);

 private:
  std::string tmux(const std::string& args);
  std::string socket_;
  std::string status_file_;
  std::string config_file_;
  int width_;
  int height_;
};
