#include "e2e/tmux_session.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

std::string run_capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

int counter = 0;

// Is the process asleep in poll, the wait for a key? A beep's tone, a pause
// and a child's run sleep elsewhere.
bool waits_for_key(int pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  std::getline(wchan, where);
  return where.find("poll") != std::string::npos || where.find("select") != std::string::npos;
}

}  // namespace

TmuxSession::TmuxSession(const std::string& command, const std::string& cwd,
                         const std::vector<std::string>& env, int width, int height)
    : width_(width), height_(height) {
  socket_ = "/tmp/mivo-tmux-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  status_file_ = socket_ + ".status";
  config_file_ = socket_ + ".conf";
  std::remove(status_file_.c_str());
  // No status line from the start, so the program sees the full size at
  // once and not a resize a moment later.
  std::ofstream(config_file_) << "set-option -g status off\n";
  std::string envs;
  for (const auto& e : env) envs += "export " + shell_quote(e) + "; ";
  // The exit status is kept in a file; the pane stays so its last screen
  // can be read after the program ended.
  std::string script = envs + "cd " + shell_quote(cwd) + " && " + command + "; echo $? > " +
                       shell_quote(status_file_) + "; sleep 600";
  tmux("-f " + shell_quote(config_file_) + " new-session -d -x " + std::to_string(width) + " -y " +
       std::to_string(height) + " " +
       shell_quote("TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c " + shell_quote(script)));
}

TmuxSession::~TmuxSession() {
  tmux("kill-server");
  // The server leaves its socket behind.
  std::remove(socket_.c_str());
  std::remove(status_file_.c_str());
  std::remove(config_file_.c_str());
}

std::string TmuxSession::tmux(const std::string& args) {
  return run_capture("tmux -S " + shell_quote(socket_) + " " + args + " 2>/dev/null");
}

void TmuxSession::send_keys(const std::string& keys) { tmux("send-keys " + keys); }

void TmuxSession::send_text(const std::string& text) { tmux("send-keys -l " + shell_quote(text)); }

std::vector<std::string> TmuxSession::capture() {
  // -N keeps trailing blanks; padding counts characters, not UTF-8 bytes.
  std::string s = tmux("capture-pane -p -N");
  std::vector<std::string> lines;
  std::istringstream in(s);
  std::string line;
  while (std::getline(in, line)) {
    int chars = 0;
    for (char c : line)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    if (chars < width_) line.append(static_cast<size_t>(width_ - chars), ' ');
    lines.push_back(line);
  }
  while (static_cast<int>(lines.size()) < height_) lines.push_back(std::string(static_cast<size_t>(width_), ' '));
  return lines;
}

std::string TmuxSession::capture_escaped() { return tmux("capture-pane -p -e"); }

std::string TmuxSession::capture_escaped_padded() { return tmux("capture-pane -p -e -N"); }

std::string TmuxSession::screen_text() { return tmux("capture-pane -p"); }

std::string TmuxSession::display(const std::string& format) {
  std::string s = tmux("display-message -p " + shell_quote(format));
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

bool TmuxSession::wait_for(const std::string& text, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (screen_text().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

int TmuxSession::wait_exit(int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream f(status_file_);
    int status;
    if (f >> status) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return -1;
}

void TmuxSession::resize(int width, int height) {
  width_ = width;
  height_ = height;
  tmux("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
}

int TmuxSession::program_pid(const std::string& name) {
  std::vector<int> todo = {std::atoi(tmux("display-message -p '#{pane_pid}'").c_str())};
  while (!todo.empty()) {
    int pid = todo.back();
    todo.pop_back();
    std::istringstream kids(run_capture("pgrep -P " + std::to_string(pid)));
    int kid;
    while (kids >> kid) {
      std::ifstream comm("/proc/" + std::to_string(kid) + "/comm");
      std::string c;
      std::getline(comm, c);
      if (c == name) return kid;
      todo.push_back(kid);
    }
  }
  return 0;
}

std::vector<std::string> TmuxSession::settled(const std::string& program, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    const int pid = program_pid(program);
    if (pid > 0 && waits_for_key(pid)) {
      // What it wrote before it went to wait may still be on its way to
      // the pane: the same pane twice, the program still waiting.
      std::vector<std::string> first = capture();
      std::vector<std::string> second = capture();
      if (first == second && waits_for_key(pid)) return second;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return {};
}
