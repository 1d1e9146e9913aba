#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// Letter case as the program knows it: the 26 letters of ASCII only. Every other byte, the
// letters of code page 437 above 127 included, has no case and is never changed, so a name's
// bytes survive every comparison and conversion.
namespace farwatcher::base {

constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAsciiLetter(char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }

constexpr char ToAsciiUpper(char c) {
  return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char ToAsciiLower(char c) {
  return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiUpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ToAsciiUpper(c);
  return result;
}

inline std::string AsciiLowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ToAsciiLower(c);
  return result;
}

constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ToAsciiLower(x) == ToAsciiLower(y);
         });
}

}  // namespace farwatcher::base
