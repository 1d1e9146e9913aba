#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The characters of the star map: game texts as XML character data, and numbers with a fixed
// number of decimals, so that the same game always gives the same bytes.
//
// Each comes in two forms: Put* writes at a place the caller has made room at and returns the
// end of what it wrote (the map forms its lines in place, tens of thousands of pieces of them),
// Append* appends to a string.
namespace farwatcher::starmap {

// The most bytes that one byte of a game text becomes as XML text ("&amp;").
inline constexpr std::size_t kXmlBytesPerByte = 5;

// Writes the bytes of a game text as the character data of an element (never an attribute
// value): the code page 437 characters they stand for, in UTF-8, with & < and > written as
// the shortest references (&amp; &lt; &gt;); quotes stand for themselves, as character data
// allows, so that a name of quotes costs no more than its length. Every byte becomes one printable
// character (a control byte its code page 437 glyph, 0 a space), so no name can end an element,
// open markup, put a character into the file that XML forbids or run as a script: "<script>"
// arrives as text, "]]>" as "]]&gt;". The printable ASCII bytes stand for themselves, so the
// program's own texts go through here as well; a line break is the caller's "&#10;".
// PutXmlText needs room for kXmlBytesPerByte bytes a byte of `bytes`.
char* PutXmlText(char* out, std::string_view bytes);
void AppendXmlText(std::string& out, std::string_view bytes);

// The most bytes that PutFixed and PutInteger write.
inline constexpr std::size_t kNumberRoom = 24;

// Writes `value` rounded to `decimals` places (0 to 3), ties away from zero, always with that
// many decimals and never as "-0": 12.345 with 1 gives "12.3", -0.04 gives "0.0". The digits
// come from an integer, so they do not depend on the C library's number formatting.
char* PutFixed(char* out, double value, int decimals);
void AppendFixed(std::string& out, double value, int decimals);

// The digits of an integer, "-" in front when negative: "-12", "3500".
char* PutInteger(char* out, std::int64_t value);
void AppendInteger(std::string& out, std::int64_t value);

}  // namespace farwatcher::starmap
