#pragma once

#include <string>
#include <string_view>

namespace ornavel::pgp::mime {

// Letter case of ASCII only: header names and media types are compared and lower-cased the same
// way whatever the locale.
inline char toLowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (toLowerAscii(a[i]) != toLowerAscii(b[i])) return false;
  }
  return true;
}

inline std::string toLowerAscii(std::string_view text) {
  std::string lower(text);
  for (auto& c : lower) c = toLowerAscii(c);
  return lower;
}

// Blanks and control characters at both ends removed (0x00 to 0x20).
inline std::string_view trimControls(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  return text.substr(begin, end - begin);
}

}  // namespace ornavel::pgp::mime
