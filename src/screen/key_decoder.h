// Turns the bytes a terminal sends for keys into DOS key bytes.
// Pure: fed bytes and time-outs, it gives the DOS bytes it has decoded.
#pragma once

#include <cstdint>
#include <string>

struct KeyDecoder {
  std::string pending;  // bytes of a sequence not yet complete
  // The terminal sends UTF-8; else each byte from 0x80 up is one character
  // of ISO 8859-1.
  bool utf8 = true;
  // An 8-bit meta key: the characters 0x80 | 'a' to 0x80 | 'z' (U+00E1 to
  // U+00FA, or those bytes) are Alt with the letter. Set while a command
  // key is read, never in a prompt, where they are letters.
  bool meta = false;
};

// Feeds one byte from the terminal; appends the DOS key bytes decoded so
// far to out (0 and the scan code for an extended key).
void key_decoder_feed(KeyDecoder* d, uint8_t byte, std::string* out);
// No further byte came within the escape delay: a lone ESC is Esc, and an
// incomplete sequence is given up.
void key_decoder_timeout(KeyDecoder* d, std::string* out);
// True while the decoder waits for more bytes of a sequence.
bool key_decoder_waiting(const KeyDecoder* d);
