#include "screen/key_decoder.h"

#include "screen/cp437.h"
#include "screen/key_codes.h"

namespace {

// No key sends more; anything longer is noise, dropped.
constexpr size_t kLongestSequence = 32;

// PC scan codes of Alt with the letters A to Z.
constexpr uint8_t kAltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

void extended(std::string* out, int scan) {
  out->push_back('\0');
  out->push_back(static_cast<char>(scan));
}

void plain(std::string* out, int byte) { out->push_back(static_cast<char>(byte)); }

// A byte outside any sequence.
void single_byte(uint8_t b, std::string* out) {
  switch (b) {
    case '\r':
    case '\n':
      plain(out, kKeyEnter);
      break;
    case 0x7F:
      plain(out, kKeyBackspace);
      break;
    case 0x00:
      extended(out, kScanCtrlAt);
      break;
    default:
      plain(out, b);
  }
}

// The final letter of ESC [ X or ESC O X (xterm, and the application mode).
int letter_key(char final) {
  switch (final) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': return kScanF1;
    case 'Q': return kScanF1 + 1;
    case 'R': return kScanF1 + 2;
    case 'S': return kScanF1 + 3;
    case 'Z': return kScanShiftTab;
    default: return -1;
  }
}

// ESC [ n ~ (vt220; 1 and 4 from the Linux console, 7 and 8 from rxvt).
int tilde_key(int n) {
  switch (n) {
    case 1: case 7: return kScanHome;
    case 2: return kScanInsert;
    case 3: return kScanDelete;
    case 4: case 8: return kScanEnd;
    case 5: return kScanPgUp;
    case 6: return kScanPgDn;
    case 11: case 12: case 13: case 14: case 15: return kScanF1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return kScanF6 + (n - 17);
    case 23: return kScanF11;
    case 24: return kScanF12;
    default: return -1;
  }
}

// The application keypad (ESC O p .. y and the operators) sends characters.
int keypad_char(char final) {
  if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
  switch (final) {
    case 'M': return kKeyEnter;
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    default: return -1;
  }
}

int first_number(const std::string& params) {
  int n = 0;
  bool any = false;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    if (n < 1000) n = n * 10 + (c - '0');
    any = true;
  }
  return any ? n : -1;
}

// A finished sequence, ESC included; unknown ones give nothing.
void finish_sequence(const std::string& s, std::string* out) {
  char final = s.back();
  if (s[1] == '[' && s.size() == 4 && s[2] == '[') {  // Linux console F1-F5
    if (final >= 'A' && final <= 'E') extended(out, kScanF1 + (final - 'A'));
    return;
  }
  std::string params = s.substr(2, s.size() - 3);
  if (s[1] == 'O') {
    int k = letter_key(final);
    if (k >= 0) return extended(out, k);
    int c = keypad_char(final);
    if (c >= 0) plain(out, c);
    return;
  }
  if (final == '~') {
    int k = tilde_key(first_number(params));
    if (k >= 0) extended(out, k);
    return;
  }
  // Private parameters (<, ?, >, =) belong to reports and mouse events.
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return;
  int k = letter_key(final);
  if (k >= 0) extended(out, k);
}

int utf8_length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// A typed character from U+0080 up: its code page 437 byte, or with the
// meta key, the Alt key of its letter.
void character(const KeyDecoder* d, char32_t code, std::string* out) {
  if (d->meta && code >= 0x80 + 'a' && code <= 0x80 + 'z') return extended(out, kAltLetter[code - 0x80 - 'a']);
  int byte = cp437_from_unicode(code);
  if (byte >= 0) plain(out, byte);
}

void finish_utf8(const KeyDecoder* d, const std::string& s, std::string* out) {
  uint8_t lead = static_cast<uint8_t>(s[0]);
  char32_t code = lead & (s.size() == 2 ? 0x1F : s.size() == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < s.size(); ++i) code = (code << 6) | (static_cast<uint8_t>(s[i]) & 0x3F);
  character(d, code, out);
}

void start(KeyDecoder* d, uint8_t b, std::string* out) {
  if (b == kKeyEsc || (d->utf8 && utf8_length(b) > 0))
    d->pending.assign(1, static_cast<char>(b));
  else if (b < 0x80)
    single_byte(b, out);
  else if (!d->utf8)
    character(d, b, out);
  // Other bytes from 0x80 up cannot begin a UTF-8 character: dropped.
}

}  // namespace

void key_decoder_feed(KeyDecoder* d, uint8_t b, std::string* out) {
  std::string& p = d->pending;
  if (p.empty()) return start(d, b, out);

  if (static_cast<uint8_t>(p[0]) != kKeyEsc) {  // inside a UTF-8 character
    if ((b & 0xC0) != 0x80) {
      p.clear();
      return start(d, b, out);
    }
    p.push_back(static_cast<char>(b));
    if (static_cast<int>(p.size()) == utf8_length(static_cast<uint8_t>(p[0]))) {
      finish_utf8(d, p, out);
      p.clear();
    }
    return;
  }

  if (p.size() == 1) {  // ESC and one more byte
    if (b == '[' || b == 'O') {
      p.push_back(static_cast<char>(b));
      return;
    }
    p.clear();
    if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') return extended(out, kAltLetter[(b | 0x20) - 'a']);
    plain(out, kKeyEsc);
    return start(d, b, out);
  }

  // ESC [ or ESC O and what follows: parameters, intermediates, a final.
  if (b < 0x20 || b > 0x7E) {
    p.clear();
    return start(d, b, out);
  }
  p.push_back(static_cast<char>(b));
  // Too long for a key: noise, dropped up to its final byte, none of it
  // typed.
  const bool noise = p.size() > kLongestSequence;
  if (noise) p.resize(kLongestSequence + 1);
  bool linux_f_key = p[1] == '[' && p.size() == 3 && b == '[';
  if (!linux_f_key && b >= 0x40) {
    if (!noise) finish_sequence(p, out);
    p.clear();
  }
}

void key_decoder_timeout(KeyDecoder* d, std::string* out) {
  std::string& p = d->pending;
  if (p.size() == 1 && static_cast<uint8_t>(p[0]) == kKeyEsc)
    plain(out, kKeyEsc);
  else if (p == "\x1bO")
    extended(out, kAltLetter['o' - 'a']);
  p.clear();
}

bool key_decoder_waiting(const KeyDecoder* d) { return !d->pending.empty(); }
