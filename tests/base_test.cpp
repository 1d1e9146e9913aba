#include <gtest/gtest.h>

#include <string>

#include "base/byte_scan.h"
#include "base/run_error.h"

namespace farwatcher::base {
namespace {

TEST(RunErrorTest, MessageTexts) {
  struct Case {
    int number;
    const char* text;
  };
  const Case cases[] = {
      {5, "Illegal function call"},   {6, "Overflow"},
      {13, "Type mismatch"},          {52, "Bad file name or number"},
      {53, "File not found"},         {55, "File already open"},
      {57, "Device I/O error"},       {61, "Disk full"},
      {62, "Input past end of file"}, {63, "Bad record number"},
      {64, "Bad file name"},          {67, "Too many files"},
      {68, "Device unavailable"},     {70, "Permission denied"},
      {71, "Disk not ready"},         {72, "Disk-media error"},
      {75, "Path/File access error"}, {76, "Path not found"},
      {0, "Unprintable error"},       {54, "Unprintable error"},
      {-1, "Unprintable error"},      {7, "Out of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(ErrorMessageText(c.number), c.text);
  }
  EXPECT_STREQ(RunError(53).what(), "File not found");
}

// The word tests answer for eight bytes at once, and a text's last word overlaps the one before
// it: every byte value at every place of texts of 0 to 20 bytes, against a plain loop. The
// bytes around it are the neighbours that a borrow or a carry would disturb most: 0, 0x80, 0xFF.
TEST(ByteScanTest, WordTestsAgreeWithTheBytes) {
  const auto printable = [](std::string_view text) {
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 32 || byte > 126) return false;
    }
    return true;
  };
  const auto holdsQuote = [](std::string_view text) {
    return AnyByte(
        text, [](std::uint64_t word) { return WordHoldsByte(word, '"'); },
        [](unsigned char byte) { return byte == '"'; });
  };
  for (const char background : {'a', ' ', '~'}) {
    for (std::size_t length = 0; length <= 20; ++length) {
      const std::string plain(length, background);
      ASSERT_TRUE(IsPrintableAscii(plain));
      ASSERT_FALSE(holdsQuote(plain));
      for (std::size_t at = 0; at < length; ++at) {
        for (int value = 0; value < 256; ++value) {
          std::string text = plain;
          text[at] = static_cast<char>(value);
          SCOPED_TRACE(::testing::Message() << "byte " << value << " at " << at << " of " << length
                                            << " on '" << background << "'");
          ASSERT_EQ(IsPrintableAscii(text), printable(text));
          ASSERT_EQ(holdsQuote(text), value == '"');
          // A second byte beside it: a borrow or carry from one must not hide or fake the other.
          for (const int neighbour : {0, 0x22, 0x7F, 0x80, 0xFF}) {
            if (at + 1 >= length) break;
            text[at + 1] = static_cast<char>(neighbour);
            ASSERT_EQ(IsPrintableAscii(text), printable(text)) << "neighbour " << neighbour;
            ASSERT_EQ(holdsQuote(text), value == '"' || neighbour == '"')
                << "neighbour " << neighbour;
          }
        }
      }
    }
  }
}

TEST(ByteScanTest, WordTestsAtTheirLimits) {
  // A word of eight bytes, the lowest first.
  const auto word = [](std::string_view bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 8; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
  };
  EXPECT_FALSE(WordHoldsZeroByte(word("abcdefgh")));
  EXPECT_TRUE(WordHoldsZeroByte(word(std::string_view("abc\0efgh", 8))));
  EXPECT_FALSE(WordHoldsByteBelow(word("        "), 32));
  EXPECT_TRUE(WordHoldsByteBelow(word("       \x1f"), 32));
  EXPECT_FALSE(WordHoldsByteAbove(word("~~~~~~~~"), 126));
  EXPECT_TRUE(WordHoldsByteAbove(word("\x7f~~~~~~~"), 126));
  EXPECT_TRUE(WordHoldsByteAbove(word("~~~~~~~\xff"), 126));
  EXPECT_FALSE(WordHoldsByteBelow(word(std::string_view("\0\0\0\0\0\0\0\0", 8)), 0));
}

}  // namespace
}  // namespace farwatcher::base
