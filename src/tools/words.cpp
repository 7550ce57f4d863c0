/*
 * Splits a line into words at spaces and tabs; double quotes keep blanks inside a word.
 */
#include "tools/tools.h"

std::vector<std::string> split_blanks(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c != '"') {
        word.push_back(c);
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        // Inside quotes, "a""b" gives a"b.
        word.push_back('"');
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      // Set before the quote check, so "" still yields an empty word.
      in_word = true;
      if (c == '"') {
        quoted = true;
      } else {
        word.push_back(c);
      }
    }
  }
  // An unclosed quote ends with the line, its word kept.
  if (in_word) words.push_back(word);
  return words;
}
