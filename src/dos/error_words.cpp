#include <errno.h>

#include <cstring>
#include <string>

#include "dos/error_words.h"

std::string dos_error_words(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return "permission denied";
    case 0:
    case ENOENT:
    case ENOTDIR:
      return "no such file or directory";
    case EISDIR:
      return "is a folder";
    case ENOSPC:
    case EDQUOT:
      return "the disk is full";
    case EFBIG:
      return "the file is too large";
    case EROFS:
      return "the disk is read-only";
    case ENOTEMPTY:
      return "not empty";
    default:
      break;
  }
  std::string words = std::strerror(err);
  // The C library's words begin a sentence; ours go on after a colon. An
  // abbreviation ("I/O error") keeps its capitals.
  if (words.size() > 1 && words[0] >= 'A' && words[0] <= 'Z' && !(words[1] >= 'A' && words[1] <= 'Z') && words[1] != '/')
    words[0] = static_cast<char>(words[0] - 'A' + 'a');
  return words;
}
