// Test helpers of the shell: small stored ARC archives written byte by
// byte and runs of the whole start-up.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dos/exit.h"
#include "dos/time.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "shell/shell.h"
#include "support/fixture.h"

// An archive of stored members (method 2), with its end marker.
inline std::string stored_arc(const std::vector<std::pair<std::string, std::string>>& members) {
  auto le = [](std::string* s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string a;
  for (const auto& [name, data] : members) {
    a.push_back(0x1A);
    a.push_back(2);
    std::string n = name;
    n.resize(13, '\0');
    a += n;
    le(&a, static_cast<uint32_t>(data.size()), 4);
    le(&a, dos_pack_date(2020, 1, 2), 2);
    le(&a, dos_pack_time(10, 30, 0), 2);
    le(&a, 0, 2);
    le(&a, static_cast<uint32_t>(data.size()), 4);
    a += data;
  }
  a.push_back(0x1A);
  a.push_back(0);
  return a;
}

class ShellTest : public MivoTest {
 protected:
  // Screen row r as it was at the last beep: the 78 columns inside the
  // frame, and the attribute of a cell there.
  static std::string beep_row(int r) {
    std::string s;
    for (int c = 1; c < 79; ++c) s += static_cast<char>(sound_last_beep_screen().cells[r][c].ch);
    return s;
  }
  static int beep_attr(int r, int c) { return sound_last_beep_screen().cells[r][c].attr; }
  // A message on a row of 78 columns, blanks after it.
  static std::string padded(std::string message) {
    message.resize(78, ' ');
    return message;
  }

  // A folder of n archives A00.ARC, A01.ARC ..., each of three members.
  void make_archives(const std::string& host_dir, int n) {
    for (int i = 0; i < n; ++i) {
      char name[24];  // room for any int
      std::snprintf(name, sizeof name, "/a%02d.arc", i);
      write_file(host_dir + name,
                 stored_arc({{"ONE.TXT", "one"}, {"TWO.TXT", "two two"}, {"THREE.TXT", "3"}}));
    }
  }

  // A COMSPEC that logs the command line it is given.
  std::string recording_comspec() {
    const std::string script = root + "/comspec.sh";
    const std::string log = root + "/comspec.log";
    write_file(script, "#!/bin/sh\necho \"$2\" >> '" + log + "'\n");
    chmod(script.c_str(), 0755);
    setenv("COMSPEC", script.c_str(), 1);
    return log;
  }

  // Runs start-up with the arguments until the scripted keys run out.
  void start(std::initializer_list<const char*> args) {
    std::vector<char*> argv = {const_cast<char*>("mivo")};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    try {
      mivo_start(static_cast<int>(argv.size()), argv.data());
      ADD_FAILURE() << "start-up returned";
    } catch (const KeyScriptEnded&) {
    } catch (const ProgramExit& e) {
      ADD_FAILURE() << "the program ended with status " << e.status;
    }
  }

  // Runs start-up with the arguments; it must end the program.
  int run(std::initializer_list<const char*> args) {
    std::vector<char*> argv = {const_cast<char*>("mivo")};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    return exit_status([&] {
      try {
        mivo_start(static_cast<int>(argv.size()), argv.data());
      } catch (const KeyScriptEnded&) {
        ADD_FAILURE() << "the keys ran out";
        throw ProgramExit{-1};
      }
    });
  }

  // More command steps with the keys given, until they run out. They stand
  // in for the loop that the end of the keys cut short: a step that ends
  // that loop leaves its mode, as the loop does.
  void step(TagTable& tags) {
    try {
      while (keyboard_pending() > 0) {
        const StepResult result = command_step(tags);
        if (result == StepResult::Leave || result == StepResult::Confirm) leave_mode();
      }
    } catch (const KeyScriptEnded&) {
    }
  }
};
