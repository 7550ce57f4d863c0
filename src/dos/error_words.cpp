#include <cstring>
#include <string>

#include "dos/dos.h"

std::string dos_error_words(int err) {
  std::string words = std::strerror(err);
  // The C library's words begin a sentence; ours go on after a colon. An
  // abbreviation ("I/O error") keeps its capitals.
  if (words.size() > 1 && words[0] >= 'A' && words[0] <= 'Z' && !(words[1] >= 'A' && words[1] <= 'Z') && words[1] != '/')
    words[0] = static_cast<char>(words[0] - 'A' + 'a');
  return words;
}
