/*
 * Checks that error numbers give their exact message texts, and that a code location prints as two
 * four-digit upper-case hex groups. The location test does not restore the current location it
 * sets.
 */
#include "base/run_error.h"

#include <gtest/gtest.h>

#include "io/code_location.h"

namespace farwatcher::base {
namespace {

TEST(RunErrorTest, MessageTexts) {
  struct Case {
    int number;
    const char* text;
  };
  // The last three rows cover the fallback text: 54 sits between the known 53 and 55, so gaps must
  // fall back as well as 0 and negatives.
  const Case cases[] = {
      {5, "Illegal function call"}, {6, "Overflow"},         {13, "Type mismatch"},
      {52, "Bad file name or number"}, {53, "File not found"}, {55, "File already open"},
      {57, "Device I/O error"},     {61, "Disk full"},        {62, "Input past end of file"},
      {63, "Bad record number"},    {64, "Bad file name"},    {67, "Too many files"},
      {68, "Device unavailable"},   {70, "Permission denied"}, {71, "Disk not ready"},
      {72, "Disk-media error"},     {75, "Path/File access error"}, {76, "Path not found"},
      {0, "Unprintable error"},     {54, "Unprintable error"}, {-1, "Unprintable error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(ErrorMessageText(c.number), c.text);
  }
  EXPECT_STREQ(RunError(53).what(), "File not found");
}

TEST(CodeLocationTest, FormatsUpperCaseHexGroups) {
  EXPECT_EQ(io::FormatCodeLocation({0x0003, 0x0012}), "0003:0012");
  EXPECT_EQ(io::FormatCodeLocation({0xABCD, 0x00EF}), "ABCD:00EF");
  // Goes through the stored location: decimal 10 must come back as 000A.
  io::SetCodeLocation({1, 10});
  EXPECT_EQ(io::FormatCodeLocation(io::CurrentCodeLocation()), "0001:000A");
}

}  // namespace
}  // namespace farwatcher::base
