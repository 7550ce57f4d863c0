// Any bytes, with time-outs between them, give well-formed DOS keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "screen/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeyDecoder d;
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    // Two 0xFF bytes stand for a time-out, so inputs reach both paths.
    if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xFF) {
      key_decoder_timeout(&d, &out);
      ++i;
      continue;
    }
    key_decoder_feed(&d, data[i], &out);
    if (d.pending.size() > 40) abort();
  }
  key_decoder_timeout(&d, &out);
  if (key_decoder_waiting(&d)) abort();
  // An extended key is always 0 and a scan code.
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] == '\0') {
      if (i + 1 >= out.size() || out[i + 1] == '\0') abort();
      ++i;
    }
  return 0;
}
