// Turns the bytes a terminal sends for keys into DOS key bytes.
// Pure: fed bytes and time-outs, it gives the DOS bytes it has decoded.
#pragma once

#include <cstdint>
#include <string>

struct KeyDecoder {
  std::string pending;  // bytes of a sequence not yet complete
};

// Feeds one byte from the terminal; appends the DOS key bytes decoded so
// far to out (0 and the scan code for an extended key).
void key_decoder_feed(KeyDecoder* d, uint8_t byte, std::string* out);
// No further byte came within the escape delay: a lone ESC is Esc, and an
// incomplete sequence is given up.
void key_decoder_timeout(KeyDecoder* d, std::string* out);
// True while the decoder waits for more bytes of a sequence.
bool key_decoder_waiting(const KeyDecoder* d);
