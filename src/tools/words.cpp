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
      in_word = true;
      if (c == '"') {
        quoted = true;
      } else {
        word.push_back(c);
      }
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  return upper_ascii(a) == upper_ascii(b);
}
