// The reading of a typed number (NumericValue) and its rounding to an integer (RoundToInteger).

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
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
// A value that needs more than 32 bits fails with 6 (Overflow), as a decimal number beyond the
// range of a double does, rather than losing its high bits. A based number is a bit pattern with
// no sign of its own: a sign after "&H" or "&O" is not a digit and ends the number ("&H-5" is 0).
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

// A "+" or "-" at the cursor is read; true for "-".
bool ReadSign(NumberCursor& in) {
  const int c = in.Peek();
  if (c != '+' && c != '-') return false;
  in.Advance();
  return c == '-';
}

// The digits of a decimal number up to its exponent, gathered as the significant digits and a
// power of ten, so that the value can be converted in one step.
struct Mantissa {
  std::string digits;  // the significant digits (at most 18), without leading zeros
  int powerOfTen = 0;  // the value is digits x 10^powerOfTen
  bool anyDigit = false;
  bool point = false;
};

// Digits with at most one point; blanks anywhere among them are skipped. A digit past the 18th
// significant one counts as a zero before the point and is dropped after it.
Mantissa ReadMantissa(NumberCursor& in) {
  Mantissa mantissa;
  for (;;) {
    in.SkipBlanks();
    const int c = in.Peek();
    if (IsDecimalDigit(c)) {
      mantissa.anyDigit = true;
      if (mantissa.digits.empty() && c == '0') {
        mantissa.powerOfTen -= mantissa.point ? 1 : 0;
      } else if (mantissa.digits.size() < kMaxSignificantDigits) {
        mantissa.digits.push_back(static_cast<char>(c));
        mantissa.powerOfTen -= mantissa.point ? 1 : 0;
      } else if (!mantissa.point) {
        ++mantissa.powerOfTen;
      }
      in.Advance();
    } else if (c == '.' && !mantissa.point) {
      mantissa.point = true;
      in.Advance();
    } else {
      return mantissa;
    }
  }
}

// An exponent letter (E, e, D or d), then a sign and digits, blanks skipped around them. Empty
// when there is no letter; 0 for a letter without digits, which still makes the number one with
// an exponent.
std::optional<int> ReadExponent(NumberCursor& in) {
  const int letter = in.Peek();
  if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return std::nullopt;
  in.Advance();
  in.SkipBlanks();
  const bool negative = ReadSign(in);
  int exponent = 0;
  for (in.SkipBlanks(); IsDecimalDigit(in.Peek()); in.SkipBlanks()) {
    if (exponent < kExponentCap) {
      exponent = exponent * 10 + (in.Peek() - '0');
    }
    in.Advance();
  }
  return negative ? -exponent : exponent;
}

// The correctly rounded double of the digits used; 6 beyond the range of a double.
double DecimalValue(const Mantissa& mantissa, bool negative) {
  if (mantissa.digits.empty()) return 0.0;  // only zeros: +0 whatever the sign
  // Digits and an integer exponent only, so the conversion does not depend on the locale's
  // decimal point. A value too small for a double becomes 0 (or a denormal).
  const std::string normalized = mantissa.digits + "e" + std::to_string(mantissa.powerOfTen);
  const double value = std::strtod(normalized.c_str(), nullptr);
  if (std::isinf(value)) {
    throw RunError(base::error::kOverflow);
  }
  return negative ? -value : value;
}

// A type mark right after the number holds its value to the type's range: % to 16 bits, & to
// 32 bits; 13 (Type mismatch) outside it.
void CheckTypeMarkRange(int mark, double value) {
  if ((mark == '%' && (value < INT16_MIN || value > INT16_MAX)) ||
      (mark == '&' && (value < INT32_MIN || value > INT32_MAX))) {
    throw RunError(base::error::kTypeMismatch);
  }
}

// A decimal number: sign, digits with at most one point, exponent; blanks anywhere inside.
// The cursor stands on its first character.
//
// Without a digit before the exponent there is no number, and nothing after the sign is read:
// "E5" and "%" are 0 and raise nothing, since a letter or a mark only qualifies digits that are
// there. An exponent letter without digits still makes the number one with an exponent, so
// "5E%" fails with 13 like "5E2%": an integer type mark never follows a point or an exponent.
double ReadDecimalNumber(NumberCursor& in) {
  const bool negative = ReadSign(in);
  Mantissa mantissa = ReadMantissa(in);
  if (!mantissa.anyDigit) {
    return 0.0;
  }
  const std::optional<int> exponent = ReadExponent(in);
  if (exponent.has_value()) mantissa.powerOfTen += *exponent;

  const int mark = in.Peek();
  if ((mark == '%' || mark == '&') && (mantissa.point || exponent.has_value())) {
    throw RunError(base::error::kTypeMismatch);
  }
  const double value = DecimalValue(mantissa, negative);
  CheckTypeMarkRange(mark, value);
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
