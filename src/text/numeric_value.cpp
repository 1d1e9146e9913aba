// The reading of a typed number (NumericValue) and its rounding to an integer (RoundToInteger).

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "text/format.h"

namespace farwatcher::text {
namespace {

using base::RunError;

// The number is looked for in at most this many characters, counted from its first character
// (the blanks in front of it do not count; blanks inside it do).
constexpr std::size_t kMaxNumberLength = 255;
// Digits beyond these are not used: before the point they count as zeros, after it they are
// dropped.
constexpr std::size_t kMaxSignificantDigits = 18;
// Exponent digits stop adding once the exponent reaches this: it is far beyond what a double
// can hold either way, and far from the limits of an int, so no exponent text can wrap.
constexpr int kExponentCap = 100000;

constexpr int kEnd = -1;

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDecimalDigit(int c) { return c >= '0' && c <= '9'; }

// The value of c as a digit of the base (8 or 16), or -1 when it is none.
int DigitValue(int c, int base) {
  int digit = -1;
  if (c >= '0' && c <= '9') {
    digit = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    digit = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    digit = c - 'a' + 10;
  }
  return digit < base ? digit : -1;
}

// Reads the characters of the number one at a time. Peek gives kEnd past the last character,
// so that byte 0 stays an ordinary character that merely ends the number.
class NumberCursor {
 public:
  explicit NumberCursor(std::string_view characters) : characters_(characters) {}

  int Peek() const {
    return position_ < characters_.size() ? static_cast<unsigned char>(characters_[position_])
                                          : kEnd;
  }
  void Advance() { ++position_; }
  void SkipBlanks() {
    while (IsBlank(Peek())) {
      Advance();
    }
  }

 private:
  std::string_view characters_;
  std::size_t position_ = 0;
};

// "&H..." (hexadecimal), "&O..." (octal) or "&..." (octal, the character after "&" being the
// first digit); the cursor stands on the "&". No blanks are skipped inside.
//
// Chosen behaviour where the format leaves it open: a value that needs more than 32 bits fails
// with error 6 (Overflow), like a decimal number beyond the range of a double; a sign after
// "&H" or "&O" is not a digit, so it ends the number ("&H-5" is 0).
double ReadBasedNumber(NumberCursor& in) {
  in.Advance();
  int base = 8;
  if (in.Peek() == 'H' || in.Peek() == 'h') {
    base = 16;
    in.Advance();
  } else if (in.Peek() == 'O' || in.Peek() == 'o') {
    in.Advance();
  }
  std::uint64_t magnitude = 0;
  for (int digit = DigitValue(in.Peek(), base); digit >= 0; digit = DigitValue(in.Peek(), base)) {
    magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (magnitude > UINT32_MAX) {
      throw RunError(base::error::kOverflow);
    }
    in.Advance();
  }

  const int mark = in.Peek();
  std::int32_t value = 0;
  if (magnitude <= UINT16_MAX && mark != '&') {
    // A 16-bit pattern, read as a signed integer: "&HFFFF" is -1.
    value = static_cast<std::int16_t>(magnitude);
  } else {
    // The "&" mark keeps a 16-bit value unsigned; wider values are signed 32-bit patterns.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
  }
  if (mark == '%' && (value < INT16_MIN || value > INT16_MAX)) {
    throw RunError(base::error::kTypeMismatch);
  }
  return value;
}

// A decimal number: sign, digits with at most one point, exponent; blanks anywhere inside.
// The cursor stands on its first character.
//
// The significant digits (at most 18) and the power of ten are gathered first and then
// converted in one step, so the value is the correctly rounded double of the digits used.
//
// Chosen behaviour where the format leaves it open: without a digit before the exponent there
// is no number, so nothing after it is read ("E5" and "%" are 0 and raise nothing); an exponent
// letter without digits still makes the number one with an exponent, so "5E%" fails with 13.
double ReadDecimalNumber(NumberCursor& in) {
  bool negative = false;
  if (in.Peek() == '+' || in.Peek() == '-') {
    negative = in.Peek() == '-';
    in.Advance();
  }

  std::string digits;  // the significant digits, without leading zeros
  int powerOfTen = 0;  // the value is digits * 10^powerOfTen
  bool anyDigit = false;
  bool point = false;
  for (;;) {
    in.SkipBlanks();
    const int c = in.Peek();
    if (IsDecimalDigit(c)) {
      anyDigit = true;
      if (digits.empty() && c == '0') {
        powerOfTen -= point ? 1 : 0;
      } else if (digits.size() < kMaxSignificantDigits) {
        digits.push_back(static_cast<char>(c));
        powerOfTen -= point ? 1 : 0;
      } else if (!point) {
        ++powerOfTen;
      }
      in.Advance();
    } else if (c == '.' && !point) {
      point = true;
      in.Advance();
    } else {
      break;
    }
  }
  if (!anyDigit) {
    return 0.0;
  }

  bool exponentWritten = false;
  int exponent = 0;
  const int letter = in.Peek();
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    exponentWritten = true;
    in.Advance();
    in.SkipBlanks();
    bool negativeExponent = false;
    if (in.Peek() == '+' || in.Peek() == '-') {
      negativeExponent = in.Peek() == '-';
      in.Advance();
    }
    for (in.SkipBlanks(); IsDecimalDigit(in.Peek()); in.SkipBlanks()) {
      if (exponent < kExponentCap) {
        exponent = exponent * 10 + (in.Peek() - '0');
      }
      in.Advance();
    }
    powerOfTen += negativeExponent ? -exponent : exponent;
  }

  const int mark = in.Peek();
  const bool typeMarked = mark == '%' || mark == '&';
  if (typeMarked && (point || exponentWritten)) {
    throw RunError(base::error::kTypeMismatch);
  }

  double value = 0.0;
  if (!digits.empty()) {
    // Digits and an integer exponent only, so the conversion does not depend on the locale's
    // decimal point. A value too small for a double becomes 0 (or a denormal).
    const std::string normalized = digits + "e" + std::to_string(powerOfTen);
    value = std::strtod(normalized.c_str(), nullptr);
    if (std::isinf(value)) {
      throw RunError(base::error::kOverflow);
    }
    if (negative) {
      value = -value;
    }
  }

  if ((mark == '%' && (value < INT16_MIN || value > INT16_MAX)) ||
      (mark == '&' && (value < INT32_MIN || value > INT32_MAX))) {
    throw RunError(base::error::kTypeMismatch);
  }
  return value;
}

}  // namespace

double NumericValue(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(static_cast<unsigned char>(text[start]))) {
    ++start;
  }
  NumberCursor in(text.substr(start, kMaxNumberLength));
  return in.Peek() == '&' ? ReadBasedNumber(in) : ReadDecimalNumber(in);
}

std::int16_t RoundToInteger(double value) {
  // Exactly the values that round into range pass; NaN fails every comparison.
  if (!(value >= -32768.5 && value < 32767.5)) {
    throw RunError(base::error::kOverflow);
  }
  // Worked out by hand rather than with the current rounding mode of the host. Both steps are
  // exact in this range.
  const double lower = std::floor(value);
  const double excess = value - lower;
  const bool lowerIsOdd = std::fmod(lower, 2.0) != 0.0;
  const double rounded = (excess > 0.5 || (excess == 0.5 && lowerIsOdd)) ? lower + 1.0 : lower;
  return static_cast<std::int16_t>(rounded);
}

}  // namespace farwatcher::text
