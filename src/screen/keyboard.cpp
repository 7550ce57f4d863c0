#include "screen/keyboard.h"

#include <deque>
#include <string>

#include "screen/key_decoder.h"
#include "screen/terminal.h"

namespace {

// How long the rest of an escape sequence may take: a lone ESC is Esc.
constexpr int kEscapeDelayMs = 25;

bool scripted = false;
std::deque<int> script;
KeyDecoder decoder;
std::string decoded;  // DOS bytes decoded from the terminal, not yet read

// Only the notice of a too small terminal is on the screen: no key may act
// on what cannot be seen, but Alt-X still ends the program.
void drop_keys_but_alt_x(std::string* keys) {
  std::string kept;
  for (size_t i = 0; i < keys->size(); ++i) {
    if ((*keys)[i] != 0) continue;
    if (i + 1 < keys->size() && (*keys)[i + 1] == kScanAltX) kept.append(*keys, i, 2);
    ++i;
  }
  keys->swap(kept);
}

// Ctrl-L and Ctrl-Z, the keys of every full-screen program, act here, and
// no command sees them.
void take_terminal_keys(std::string* keys) {
  std::string kept;
  for (size_t i = 0; i < keys->size(); ++i) {
    char k = (*keys)[i];
    if (k == 0) {
      kept.append(*keys, i, 2);
      ++i;
    } else if (k == kKeyCtrlL) {
      terminal_redraw();
    } else if (k == kKeyCtrlZ) {
      terminal_stop();
    } else {
      kept += k;
    }
  }
  keys->swap(kept);
}

int read_terminal_key() {
  terminal_render();
  while (decoded.empty()) {
    bool waiting = key_decoder_waiting(&decoder);
    int b = terminal_read_byte(waiting ? kEscapeDelayMs : -1);
    if (b >= 0)
      key_decoder_feed(&decoder, static_cast<uint8_t>(b), &decoded);
    else if (waiting)
      key_decoder_timeout(&decoder, &decoded);
    take_terminal_keys(&decoded);
    if (terminal_too_small()) drop_keys_but_alt_x(&decoded);
  }
  int key = static_cast<uint8_t>(decoded.front());
  decoded.erase(0, 1);
  return key;
}

}  // namespace

int peek_key() {
  if (scripted) return script.empty() ? -1 : script.front();
  terminal_render();
  while (decoded.empty()) {
    bool waiting = key_decoder_waiting(&decoder);
    int b = terminal_read_byte(waiting ? kEscapeDelayMs : 0);
    if (b >= 0) {
      key_decoder_feed(&decoder, static_cast<uint8_t>(b), &decoded);
    } else if (waiting) {
      key_decoder_timeout(&decoder, &decoded);
    } else {
      break;
    }
    take_terminal_keys(&decoded);
    if (terminal_too_small()) drop_keys_but_alt_x(&decoded);
  }
  return decoded.empty() ? -1 : static_cast<uint8_t>(decoded.front());
}

int read_key() {
  if (!scripted) return read_terminal_key();
  if (script.empty()) throw KeyScriptEnded{};
  int key = script.front();
  script.pop_front();
  return key;
}

void wait_key_normal_screen() {
  if (!scripted) {
    terminal_wait_key_normal_screen();
  } else if (!script.empty()) {
    script.pop_front();
  }
}

void keyboard_script_begin() {
  scripted = true;
  script.clear();
}

void keyboard_push(int byte) { script.push_back(byte & 0xFF); }

void keyboard_push_ext(int scan_code) {
  script.push_back(0);
  script.push_back(scan_code & 0xFF);
}

void keyboard_push_text(const char* text) {
  for (; *text; ++text) script.push_back(static_cast<uint8_t>(*text));
}

int keyboard_pending() { return static_cast<int>(script.size()); }

void keyboard_script_end() {
  scripted = false;
  script.clear();
}
