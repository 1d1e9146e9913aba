/*
 * Checks how numbers and texts are formed, justified, trimmed, replaced and read back, mostly by
 * tables whose rows pair an input with the exact result. The expected values are literals or,
 * where many inputs are swept, a second computation with plain std::string calls. Where a failure
 * is expected, ErrorNumberOf turns the raised error into its number and gives 0 for a normal
 * return, so rows that fail and rows that succeed can share one table. The tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"
#include "support/game_bytes.h"
#include "text/format.h"

namespace farwatcher::text {
namespace {

using namespace std::string_view_literals;

using farwatcher::testing::ErrorNumberOf;

// The character comes first here, the reverse of std::string's own constructor; swapped arguments
// would still compile and give a wrong text.
std::string Repeat(char c, std::size_t count) { return std::string(count, c); }

// A list item has a space where the minus sign would stand and one more behind the number: 7 gives
// " 7 " but -5 gives "-5 ".
TEST(IntegerTextTest, NumberAndListItem) {
  struct Case {
    std::int16_t value;
    const char* number;
    const char* listItem;
  };
  // -32768 has no positive counterpart in 16 bits, so forming digits from a value negated in 16
  // bits would fail on that row.
  const Case cases[] = {
      {7, "7", " 7 "},       {-5, "-5", "-5 "},           {0, "0", " 0 "},
      {500, "500", " 500 "}, {32767, "32767", " 32767 "}, {-32768, "-32768", "-32768 "},
      {-1, "-1", "-1 "},     {10, "10", " 10 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(NumberText(c.value), c.number);
    EXPECT_EQ(ListNumberText(c.value), c.listItem);
  }
}

// Every 16-bit value, so that each count of digits and both signs are covered.
TEST(IntegerTextTest, EveryValueGivesItsDecimalDigits) {
  // The counter is an int because a 16-bit one could never exceed 32767, and the loop would not
  // end.
  for (int value = -32768; value <= 32767; ++value) {
    const std::string digits = std::to_string(value);
    const auto number = static_cast<std::int16_t>(value);
    // ASSERT stops at the first wrong value; EXPECT could report tens of thousands of them.
    ASSERT_EQ(NumberText(number), digits) << value;
    ASSERT_EQ(ListNumberText(number), (value < 0 ? "" : " ") + digits + " ") << value;
  }
}

// The justifications at every width from 0 to 7, for the values where the count of digits
// changes, against padding or cutting the decimal text.
TEST(JustifyTest, EveryWidthAtTheDigitCountBoundaries) {
  const std::int16_t values[] = {0,  9,  10,  99,  100,  999,  1000,  9999,  10000,  32767,
                                 -1, -9, -10, -99, -100, -999, -1000, -9999, -10000, -32768};
  for (const std::int16_t value : values) {
    const std::string digits = std::to_string(value);
    for (std::int16_t width = 0; width <= 7; ++width) {
      SCOPED_TRACE(::testing::Message() << value << " width " << width);
      const auto columns = static_cast<std::size_t>(width);
      // The minus sign is cut or padded like a digit: -100 gives "100" at width 3 and "000-100" at
      // width 7, while the left-justified form below gives "-10" and "-100" with three spaces.
      const std::string right = digits.size() > columns
                                    ? digits.substr(digits.size() - columns)
                                    : std::string(columns - digits.size(), '0') + digits;
      const std::string left = digits.size() > columns
                                   ? digits.substr(0, columns)
                                   : digits + std::string(columns - digits.size(), ' ');
      EXPECT_EQ(RightJustifyNumber(value, width, "0"), right);
      EXPECT_EQ(LeftJustifyNumber(value, width, " "), left);
    }
  }
}

// A space is the one character that goes, and only at the ends. Tabs, line ends and NUL bytes
// stay, and they also shield the spaces behind them from the trimming.
TEST(TrimTextTest, RemovesOnlySpaces) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  // Texts with NUL bytes need the sv suffix, since a string_view made from a plain literal would
  // end at the first NUL.
  const Case cases[] = {
      {"  AB ", "AB"},
      {"AB", "AB"},
      {"A B", "A B"},
      {"     ", ""},
      {"", ""},
      {"AB\0"sv, "AB\0"sv},
      {" \0AB\0 "sv, "\0AB\0"sv},
      {"\tAB\t", "\tAB\t"},
      {" \r\n", "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(TrimText(c.text), c.trimmed);
  }
}

// Runs of spaces shorter than, as long as and longer than the eight that are looked at once,
// behind texts of lengths around one and two words, with other bytes among them: bytes that
// differ from a space in one bit only (0xA0, '`', 0x00 after a space) are no spaces.
TEST(TrimTextTest, TrailingSpacesOfEveryLengthGo) {
  const std::string_view texts[] = {
      ""sv,          "A"sv,           "AB \0"sv,           "\0 \0"sv,
      "A B C D E"sv, "ABCDEFGH"sv,    " ABCDEFGH"sv,       "\xa0"sv,
      "A`"sv,        "A  \xa0  \0"sv, "ABCDEFGHIJKLMNO"sv, "ABCDEFGHIJKLMNOPQ"sv};
  for (const std::string_view text : texts) {
    // Up to 25 spaces make three full groups of eight and one over, so every remainder after whole
    // groups occurs.
    for (std::size_t spaces = 0; spaces <= 25; ++spaces) {
      const std::string padded = std::string(text) + Repeat(' ', spaces);
      SCOPED_TRACE(::testing::PrintToString(padded));
      // The expected view is shortened byte by byte, first behind and then in front. With "
      // ABCDEFGH" the first check must still see the leading space, and the two after it must not.
      std::string_view kept = text;
      while (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
      EXPECT_EQ(WithoutTrailingSpaces(padded), kept);
      while (!kept.empty() && kept.front() == ' ') kept.remove_prefix(1);
      EXPECT_EQ(TrimmedView(padded), kept);
      // The joined string is a temporary that lives until the comparison is done, so a result
      // pointing into it may be compared here but not kept in a variable.
      EXPECT_EQ(TrimmedView(Repeat(' ', spaces) + padded), kept);
    }
  }
}

// A row for both number justifications. The fill is a text of which only the first character
// counts: "*#" fills with '*' alone.
struct JustifyCase {
  std::int16_t value;
  std::int16_t width;
  std::string_view fill;
  std::string_view expected;
};

TEST(JustifyTest, RightJustifyNumberFillsInFrontAndCutsOnTheLeft) {
  // The fill goes in front of the sign, so -5 at width 4 gives "00-5" and not "-005". Cutting
  // keeps the last characters: 1234 at width 3 gives "234", and -5 at width 1 loses its sign.
  const JustifyCase cases[] = {
      {7, 3, "0", "007"},    {500, 3, "0", "500"},    {0, 3, "0", "000"},
      {1234, 3, "0", "234"}, {12345, 4, "0", "2345"}, {-5, 4, "0", "00-5"},
      {-5, 1, "0", "5"},     {7, 0, "0", ""},         {180, 5, " ", "  180"},
      {-5, 4, " ", "  -5"},  {7, 3, "*#", "**7"},     {-32768, 8, " ", "  -32768"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.value << " width " << c.width << " fill '" << c.fill << "'");
    EXPECT_EQ(RightJustifyNumber(c.value, c.width, c.fill), c.expected);
  }
}

TEST(JustifyTest, LeftJustifyNumberFillsBehindAndCutsOnTheRight) {
  // Cutting keeps the first characters here, so 12345 at width 4 gives "1234" and -5 at width 1
  // leaves just the sign. A result that fills its width may therefore be a shortened number.
  const JustifyCase cases[] = {
      {45, 4, " ", "45  "}, {0, 4, " ", "0   "}, {-1, 4, " ", "-1  "}, {12345, 4, " ", "1234"},
      {7, 0, " ", ""},      {-5, 1, " ", "-"},   {3, 3, ".:", "3.."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.value << " width " << c.width << " fill '" << c.fill << "'");
    EXPECT_EQ(LeftJustifyNumber(c.value, c.width, c.fill), c.expected);
  }
}

TEST(JustifyTest, LeftJustifyTextTrimsThenFillsOrCuts) {
  struct Case {
    std::string_view text;
    std::int16_t width;
    std::string_view fill;
    // It owns its characters because some rows build the text with Repeat; a view of that
    // temporary would dangle once the table is made.
    std::string expected;
  };
  // Trimming comes before the width is applied, so "  A B  " at width 6 becomes the three
  // characters "A B" and then three fills. Spaces inside the text stay, and a text of spaces alone
  // counts as empty and gives a field of fill.
  const Case cases[] = {
      {"  AB ", 12, " ", "AB" + Repeat(' ', 10)},
      {"Mercury Class Warship", 12, " ", "Mercury Clas"},
      {"ABCDEFGHIJKLMNOP", 12, " ", "ABCDEFGHIJKL"},
      {"", 5, " ", "     "},
      {"      ", 5, " ", "     "},
      {"AB", 5, "-", "AB---"},
      {"  A B  ", 6, ".", "A B..."},
      {"A\0B"sv, 4, " ", std::string("A\0B "sv)},
      {"AB", 0, " ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(LeftJustifyText(c.text, c.width, c.fill), c.expected);
  }
}

// Forming into the caller's buffer writes exactly the text, from the start of the buffer, and
// returns its end: not one byte beyond, so that the next item can follow at once.
TEST(PutTextTest, WritesExactlyTheTextAndReturnsItsEnd) {
  // The functions take different arguments, so each row wraps its call in a function of the buffer
  // alone. The fill is a single char here, which leaves no empty fill to refuse.
  struct Case {
    const char* name;
    std::function<char*(char*)> put;
    std::string_view expected;
  };
  const Case cases[] = {
      {"number", [](char* out) { return PutNumberText(out, -32768); }, "-32768"},
      {"number 0", [](char* out) { return PutNumberText(out, 0); }, "0"},
      {"list number", [](char* out) { return PutListNumberText(out, 9); }, " 9 "},
      {"list number, negative", [](char* out) { return PutListNumberText(out, -32768); },
       "-32768 "},
      {"right, filled", [](char* out) { return PutRightJustifiedNumber(out, 7, 3, '0'); }, "007"},
      {"right, cut", [](char* out) { return PutRightJustifiedNumber(out, 12345, 4, '0'); }, "2345"},
      {"right, negative cut",
       [](char* out) { return PutRightJustifiedNumber(out, -32768, 3, ' '); }, "768"},
      {"right, width 0", [](char* out) { return PutRightJustifiedNumber(out, 5, 0, '0'); }, ""},
      {"left, filled", [](char* out) { return PutLeftJustifiedNumber(out, -1, 4, ' '); }, "-1  "},
      {"left, cut", [](char* out) { return PutLeftJustifiedNumber(out, -32768, 4, ' '); }, "-327"},
      {"text, trimmed and filled",
       [](char* out) { return PutLeftJustifiedText(out, " AB ", 5, '.'); }, "AB..."},
      {"text, cut", [](char* out) { return PutLeftJustifiedText(out, "ABCDEFG", 3, ' '); }, "ABC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The longest expected text has 7 bytes, so at least 9 bytes remain behind it to show a write
    // past the end. The marker '#' occurs in no expected text.
    std::array<char, 16> buffer{};
    buffer.fill('#');
    const char* const end = c.put(buffer.data());
    ASSERT_EQ(end - buffer.data(), static_cast<std::ptrdiff_t>(c.expected.size()));
    EXPECT_EQ(std::string_view(buffer.data(), c.expected.size()), c.expected);
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(c.expected.size()),
                            buffer.end(), [](char b) { return b == '#'; }));
  }
}

TEST(JustifyTest, NegativeWidthAndEmptyFillAreIllegalFunctionCalls) {
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  // The rows with width 0 show that an empty fill is refused even when no column needs filling,
  // and the row with an empty text shows that a negative width is refused even when there is
  // nothing to center.
  const Case cases[] = {
      {"right, width -1", [] { RightJustifyNumber(7, -1, "0"); }},
      {"right, empty fill", [] { RightJustifyNumber(7, 3, ""); }},
      {"right, empty fill, width 0", [] { RightJustifyNumber(7, 0, ""); }},
      {"left number, width -1", [] { LeftJustifyNumber(7, -1, " "); }},
      {"left number, empty fill, width 0", [] { LeftJustifyNumber(7, 0, ""); }},
      {"left text, width -32768", [] { LeftJustifyText("AB", -32768, " "); }},
      {"left text, empty fill, width 0", [] { LeftJustifyText("AB", 0, ""); }},
      {"center, width -1", [] { CenterText("AB", -1); }},
      {"center, empty text, width -1", [] { CenterText("", -1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorNumberOf(c.call), base::error::kIllegalFunctionCall);
  }
}

TEST(CenterTextTest, HalfColumnsGoToTheEvenCount) {
  struct Case {
    std::string text;
    std::int16_t width;
    std::size_t spaces;  // in front of the trimmed text
  };
  const Case cases[] = {
      {"by", 75, 36},             // 36.5
      {Repeat('x', 18), 75, 28},  // 28.5
      {Repeat('x', 4), 75, 36},   // 35.5
      {Repeat('x', 15), 75, 30},
      {Repeat('x', 21), 75, 27},
      {Repeat('x', 73), 75, 1},
      {Repeat('x', 74), 75, 0},  // 0.5
      {"  by   ", 75, 36},
      {"by", 5, 2},  // 1.5
      {"by", 3, 0},  // 0.5
      {"by", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "length " << c.text.size() << " width " << c.width);
    const std::string trimmed = TrimText(c.text);
    // Nothing is filled in behind the text, so "by" centered in 75 columns is 38 characters long,
    // not 75.
    EXPECT_EQ(CenterText(c.text, c.width), Repeat(' ', c.spaces) + trimmed);
  }
}

TEST(CenterTextTest, EmptyTextAndTooLongText) {
  EXPECT_EQ(CenterText("", 75), Repeat(' ', 38));  // 37.5
  EXPECT_EQ(CenterText("      ", 75), Repeat(' ', 38));
  // The 76 characters have different ends to show which side is cut: the A stays and the Z goes.
  const std::string tooLong = "A" + Repeat('x', 74) + "Z";
  EXPECT_EQ(CenterText(tooLong, 75), tooLong.substr(0, 75));
  EXPECT_EQ(CenterText("by", 1), "b");
  EXPECT_EQ(CenterText("by", 0), "");
  EXPECT_EQ(CenterText("", 0), "");
}

TEST(ReplaceAllTest, LeftToRightWithoutRescanning) {
  struct Case {
    std::string_view text;
    std::string_view search;
    std::string_view replacement;
    std::string_view expected;
  };
  // The search goes on behind each replacement. Three backslashes therefore become two: the first
  // pair turns into one, and the third is not paired with it. For the same reason "a" replaced by
  // "aa" ends after three steps, where a search of the new text would go on for ever.
  const Case cases[] = {
      {R"(\\)", R"(\\)", R"(\)", R"(\)"},
      {R"(\\\)", R"(\\)", R"(\)", R"(\\)"},
      {R"(\\\\)", R"(\\)", R"(\)", R"(\\)"},
      {R"(GAMES\\target3.dat)", R"(\\)", R"(\)", R"(GAMES\target3.dat)"},
      {R"(A\\B\)", R"(\\)", R"(\)", R"(A\B\)"},
      {R"(A\B)", R"(\\)", R"(\)", R"(A\B)"},
      {"", R"(\\)", R"(\)", ""},
      {"aaa", "aa", "X", "Xa"},
      {"aaa", "a", "aa", "aaaaaa"},
      {"abab", "ab", "", ""},
      {"ABab", "ab", "x", "ABx"},
      {"ab", "abc", "x", "ab"},
      {"x\0\0y"sv, "\0"sv, "-", "x--y"},
      {"abc", "", "x", "abc"},  // an empty search text changes nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::string(c.text) << " / " << std::string(c.search)
                                      << " / " << std::string(c.replacement));
    // ReplaceAll changes its argument in place, so each row works on a copy.
    std::string text(c.text);
    ReplaceAll(text, c.search, c.replacement);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(TextLengthTest, ResultsBeyondTheLimitAreIllegalFunctionCalls) {
  // A replacement that would grow the text past the limit leaves it unchanged.
  std::string text = Repeat('a', 16384);
  EXPECT_EQ(ErrorNumberOf([&] { ReplaceAll(text, "a", "aa"); }), base::error::kIllegalFunctionCall);
  EXPECT_EQ(text, Repeat('a', 16384));

  // The 16383 doubled letters and the b make 32767 characters, which is exactly the limit;
  // doubling the 16384 letters above would give 32768, one too many.
  std::string atLimit = Repeat('a', 16383) + "b";
  ReplaceAll(atLimit, "a", "aa");
  EXPECT_EQ(atLimit.size(), base::kMaxTextLength);

  EXPECT_EQ(ErrorNumberOf([] { TrimText(Repeat('x', base::kMaxTextLength + 1)); }),
            base::error::kIllegalFunctionCall);
  // The limit holds for the result and not for the argument, which is two characters longer here
  // before its spaces go.
  EXPECT_EQ(TrimText(" " + Repeat('x', base::kMaxTextLength) + " ").size(), base::kMaxTextLength);

  const std::vector<char> field(base::kMaxTextLength + 1, 'x');
  EXPECT_EQ(ErrorNumberOf([&] { FieldToText(field); }), base::error::kIllegalFunctionCall);
}

// A text and the double that it must give. The values are compared exactly, so the literal has to
// be the very double that the conversion rounds to.
struct ValueCase {
  std::string_view text;
  double value;
};

TEST(NumericValueTest, DecimalNumbers) {
  // Blanks are skipped anywhere in the number, D serves as E, and reading stops at the first
  // character that does not fit: "12,5" gives 12 and "5E+" gives 5. Values too small for a double
  // become 0 without an error, and a zero with a huge exponent is still 0. The literal with the
  // NUL is in two pieces because "\07" would be read as one octal escape.
  const ValueCase cases[] = {
      {"42", 42},
      {" 42 ", 42},
      {"4 2", 42},
      {"42abc", 42},
      {"+42", 42},
      {"4.2E1", 42},
      {"7", 7},
      {"  42  ", 42},
      {"7.5", 7.5},
      {"-3", -3},
      {"500", 500},
      {"500.5", 500.5},
      {"0.6", 0.6},
      {"40000", 40000},
      {"1E99", 1e99},
      {"\t\r\n 9", 9},
      {" 1 2", 12},
      {"- 5", -5},
      {"1 . 5 e - 1", 0.15},
      {"12,5", 12},
      {"7.5.3", 7.5},
      {"1e2", 100},
      {"1e3", 1000},
      {"1D2", 100},
      {"1d-2", 0.01},
      {"5E", 5},
      {"5E+", 5},
      {"5Ex", 5},
      {".5", 0.5},
      {"5.", 5},
      {"-.25", -0.25},
      {"007", 7},
      {"0.1", 0.1},
      {"5\0"
       "7"sv,
       5},
      {"1E0000000000000000000002", 100},
      {"1E308", 1e308},
      {"1.7976931348623157E308", DBL_MAX},
      {"1E-400", 0},
      {"1E-999999999", 0},
      {"0E999999999999", 0},
      {"4.9406564584124654E-324", std::numeric_limits<double>::denorm_min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(NumericValue(c.text), c.value);
  }
}

TEST(NumericValueTest, NoNumberGivesZero) {
  // A second sign, an exponent without digits before it and a sign in front of &H all leave no
  // number. The type mark in ".%" then raises nothing, whereas "5.%", which has a digit, is a type
  // mismatch. Every element needs the sv suffix, as the list must have one type.
  for (const std::string_view text : {""sv, "abc"sv, "-"sv, "."sv, "+-5"sv, "--5"sv, " \t\r\n"sv,
                                      "E5"sv, "%"sv, ".%"sv, "-&H10"sv,
                                      "\0"
                                      "5"sv}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(text)));
    EXPECT_EQ(NumericValue(text), 0.0);
  }
}

TEST(NumericValueTest, HexadecimalAndOctal) {
  // Without a mark, a pattern that fits in 16 bits is read as a signed 16-bit number, so &HFFFF is
  // -1; the & behind it asks for 32 bits and gives 65535. A prefix without a letter means octal:
  // &17 is 8 + 7 = 15. Leading zeros do not widen the pattern.
  const ValueCase cases[] = {
      {"&H2A", 42},
      {"&H10", 16},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H7FFF", 32767},
      {"&HFFFF&", 65535},
      {"&H1F", 31},
      {"&h1f", 31},
      {"&O37", 31},
      {"&o37", 31},
      {"&17", 15},
      {"&O177777", -1},
      {"&18", 1},  // 8 is no octal digit
      {"&H1G", 1},
      {" &H10", 16},
      {"&H 10", 0},  // no blanks inside
      {"&H1F &", 31},
      {"&", 0},
      {"&H", 0},
      {"&X", 0},
      {"&H-5", 0},
      {"&H00000000000000001F", 31},
      // Beyond 16 bits: a signed 32-bit pattern, with or without the mark.
      {"&H10000", 65536},
      {"&H7FFFFFFF", 2147483647},
      {"&H80000000", -2147483648.0},
      {"&HFFFFFFFF", -1},
      {"&HFFFFFFFF&", -1},
      {"&O37777777777", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(NumericValue(c.text), c.value);
  }
}

TEST(NumericValueTest, AcceptedTypeMarks) {
  // The mark % needs a whole number within 16 bits and & one within 32, with the sign already
  // applied, so "-32768%" passes. In "5x%" the x ends the number and the % behind it is not a
  // mark, but a blank before the mark is skipped.
  const ValueCase cases[] = {
      {"5%", 5},
      {"5#", 5},
      {"5!", 5},
      {"5.5#", 5.5},
      {"5.5!", 5.5},
      {"1E2#", 100},
      {"5 %", 5},
      {"5x%", 5},
      {"32767%", 32767},
      {"-32768%", -32768},
      {"40000&", 40000},
      {"2147483647&", 2147483647},
      {"-2147483648&", -2147483648.0},
      {"&H1F%", 31},
      {"&HFFFF%", -1},
      {"&H8000%", -32768},
      {"&%", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(NumericValue(c.text), c.value);
  }
}

TEST(NumericValueTest, Failures) {
  struct Case {
    std::string_view text;
    int errorNumber;
  };
  // For % and & the way of writing counts as well as the value: "5.%" and "1E2%" are refused
  // although 5 and 100 would fit. Without a mark, a hexadecimal or octal number overflows once it
  // needs more than 32 bits; &O40000000000 is 2^32, the first one that does.
  const Case cases[] = {
      {"2.5%", base::error::kTypeMismatch},
      {"5.5%", base::error::kTypeMismatch},
      {"5.%", base::error::kTypeMismatch},
      {"1E2%", base::error::kTypeMismatch},
      {"5E%", base::error::kTypeMismatch},
      {"32768%", base::error::kTypeMismatch},
      {"-32769%", base::error::kTypeMismatch},
      {"1.5&", base::error::kTypeMismatch},
      {"1E1&", base::error::kTypeMismatch},
      {"2147483648&", base::error::kTypeMismatch},
      {"-2147483649&", base::error::kTypeMismatch},
      {"&H10000%", base::error::kTypeMismatch},
      {"&HFFFF&%", 0},  // only the first character after the number is a mark
      {"1E400%", base::error::kTypeMismatch},  // the misplaced mark is found first
      {"1E400", base::error::kOverflow},
      {"-1E400", base::error::kOverflow},
      {"1.8E308", base::error::kOverflow},
      {"1E999999999999", base::error::kOverflow},
      {"1E99999999999999999999999999999999", base::error::kOverflow},
      {"&H100000000", base::error::kOverflow},
      {"&O40000000000", base::error::kOverflow},
      {"&H00000000FFFFFFFF0", base::error::kOverflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // An expected 0 means that the call must return normally; the value itself is not looked at
    // here.
    EXPECT_EQ(ErrorNumberOf([&] { NumericValue(c.text); }), c.errorNumber);
  }
}

TEST(NumericValueTest, EighteenSignificantDigits) {
  // The number 9007199254740993 has 16 digits, so the 1 of ".01" is the 18th and lifts the value
  // above the tie to the next double. The 1 of ".001" is the 19th and has no effect.
  const ValueCase cases[] = {
      // 1000000000000000320 lies halfway between two doubles; the 19th digit 5 is taken as 0,
      // so the tie goes to the even one, not up to 1000000000000000384.
      {"1000000000000000325", 1000000000000000256.0},
      // Likewise after the point: the 19th digit is dropped, leaving the tie 2^53 + 1.
      {"9007199254740993.001", 9007199254740992.0},
      {"9007199254740993.01", 9007199254740994.0},
      // Further digits before the point still count as powers of ten.
      {"123456789012345678999", 123456789012345678000.0},
      // Leading zeros are not significant.
      {"0000000000000000000001234", 1234},
      {"0.000000000000000000001234", 1.234e-21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(NumericValue(c.text), c.value);
  }
}

TEST(NumericValueTest, At255CharactersOfTheNumberAreExamined) {
  // The 7 is the 255th character here and still counts. With one more zero in front, on the next
  // line, it is the 256th and is lost.
  EXPECT_EQ(NumericValue(Repeat('0', 254) + "7"), 7);
  EXPECT_EQ(NumericValue(Repeat('0', 255) + "7"), 0);
  // Blanks inside the number use up the limit although they are skipped: the 1 is character 255
  // here and 256 on the next line.
  EXPECT_EQ(NumericValue("7" + Repeat(' ', 253) + "1"), 71);
  EXPECT_EQ(NumericValue("7" + Repeat(' ', 254) + "1"), 7);
  // The blanks in front of the number do not count.
  EXPECT_EQ(NumericValue(Repeat(' ', 300) + "7"), 7);
  // A mark past the limit is not seen.
  EXPECT_EQ(NumericValue("1.5" + Repeat('0', 252) + "%"), 1.5);
  // The prefix counts too: with 2 + 252 characters before it, the 1 is the 255th and the F is no
  // longer read.
  EXPECT_EQ(NumericValue("&H" + Repeat('0', 252) + "1F"), 1);
}

TEST(NumericValueTest, WorkedExamplesWithRoundToInteger) {
  struct Case {
    std::string_view text;
    std::int16_t value;  // when errorNumber is 0
    int errorNumber;
  };
  // The number is read first and rounded second, and either step can fail. 40000 and 1E99 are
  // valid doubles that overflow in the rounding, while 1E400 already overflows in the reading and
  // "2.5%" is refused there for its mark.
  const Case cases[] = {
      {"7", 7, 0},
      {"  42  ", 42, 0},
      {"7.5", 8, 0},
      {"8.5", 8, 0},
      {"0.5", 0, 0},
      {"0.6", 1, 0},
      {"-3", -3, 0},
      {"", 0, 0},
      {"abc", 0, 0},
      {"500", 500, 0},
      {"500.5", 500, 0},
      {"1e3", 1000, 0},
      {"&H10", 16, 0},
      {"5%", 5, 0},
      {"1", 1, 0},
      {"11", 11, 0},
      {"40000", 0, base::error::kOverflow},
      {"1E99", 0, base::error::kOverflow},
      {"1E400", 0, base::error::kOverflow},
      {"2.5%", 0, base::error::kTypeMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // When a step fails, the assignment is not reached and this 0 stays, which is why the failing
    // rows list 0.
    std::int16_t value = 0;
    EXPECT_EQ(ErrorNumberOf([&] { value = RoundToInteger(NumericValue(c.text)); }), c.errorNumber);
    EXPECT_EQ(value, c.value);
  }
}

TEST(RoundToIntegerTest, NearestWithTiesToEven) {
  struct Case {
    double value;
    std::int16_t rounded;
  };
  // 0.49999999999999994 is the largest double below one half. Adding 0.5 to it rounds up to 1, so
  // rounding by adding a half and cutting would give 1 instead of 0. At the lower end -32768.5 is
  // a tie that goes to the even -32768 and so is still in range.
  const Case cases[] = {
      {0.5, 0},           {1.5, 2},
      {2.5, 2},           {-0.5, 0},
      {-1.5, -2},         {-2.5, -2},
      {36.5, 36},         {35.5, 36},
      {0.0, 0},           {-0.0, 0},
      {7.6, 8},           {-7.6, -8},
      {7.4, 7},           {0.49999999999999994, 0},
      {32767.4, 32767},   {32766.5, 32766},
      {-32768.5, -32768}, {-32767.5, -32768},
      {-32768.4, -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RoundToInteger(c.value), c.rounded);
  }
}

TEST(RoundToIntegerTest, OutsideTheIntegerRangeIsOverflow) {
  // The tie 32767.5 would go to the even 32768, which does not fit. The next double below -32768.5
  // is no longer a tie and would round to -32769. NaN is false in every ordered comparison, so a
  // range check that only asks whether a value is too small or too large would let it through.
  const double cases[] = {
      32767.5,
      std::nextafter(-32768.5, -1e9),
      32768,
      40000,
      1e99,
      -1e99,
      DBL_MAX,
      -DBL_MAX,
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
  };
  for (const double value : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(ErrorNumberOf([&] { RoundToInteger(value); }), base::error::kOverflow);
  }
}

TEST(FieldTest, FieldToTextKeepsEveryByte) {
  const std::array<char, 20> zeros{};
  EXPECT_EQ(FieldToText(zeros), std::string(20, '\0'));
  // The text keeps the field's full length: neither a NUL nor the spaces at the end shorten it.
  // Likewise the 20 zero bytes above give 20 NUL characters and not an empty text.
  const std::string_view name = "AB  \0C  \0"sv;
  EXPECT_EQ(FieldToText(std::span<const char>(name.data(), name.size())), name);
  // A default span has a null pointer and length 0, and must give an empty text.
  EXPECT_EQ(FieldToText(std::span<const char>()), "");
}

TEST(FieldTest, TextToFieldCutsOrFillsWithSpaces) {
  struct Case {
    std::string_view text;
    std::string_view field;  // after writing into a field of 20 'x'
  };
  const Case cases[] = {
      {"AB", "AB                  "},
      {"", "                    "},
      {"                    ", "                    "},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRST"},
      {"A\0B"sv, "A\0B                 "sv},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    std::array<char, 20> field;
    // Any position that TextToField left unwritten would still show an 'x' in the comparison, so
    // the short texts prove that the rest is filled with spaces.
    field.fill('x');
    TextToField(c.text, field);
    EXPECT_EQ(std::string_view(field.data(), field.size()), c.field);
  }
}

TEST(FieldTest, FieldCopiedOntoItselfIsUnchanged) {
  std::array<char, 12> field{'N', 'a', 'm', 'e', '\0', ' ', 'x', 'y', ' ', ' ', '\0', 'z'};
  // The comparison needs a copy of its own, since the call below writes into the array that it
  // reads from.
  const std::array<char, 12> before = field;
  // Source and target are the same 12 bytes, so clearing the field to spaces before copying would
  // destroy the text. The lengths are equal, so nothing is cut or filled, and the NUL bytes must
  // survive as well.
  TextToField(std::string_view(field.data(), field.size()), field);
  EXPECT_EQ(field, before);
  EXPECT_EQ(FieldToText(field), std::string(before.begin(), before.end()));
}

}  // namespace
}  // namespace farwatcher::text
