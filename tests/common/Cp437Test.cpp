// DOS text: the glyphs the art in NFO files and old archive names rely on.

#include "common/cp437.h"
#include "common/little_endian.h"

#include <gtest/gtest.h>

namespace {

// Checks two conversions against fixed values: code page 437 bytes to Unicode, singly and as whole
// UTF-8 strings, and integers to and from little-endian byte order. The cases share no state.
TEST(Cp437, DecodesWhatDosShows) {
  const struct { const char* What; unsigned char Byte; char32_t Shown; } Cases[] = {
      {"plain ASCII", 'A', U'A'},
      {"a smiling face in the control range", 0x01, U'\u263A'},
      {"a note where the carriage return would be", 0x0D, U'\u266A'},
      {"an arrow where escape would be", 0x1B, U'\u2190'},
      {"the house at 0x7F", 0x7F, U'\u2302'},
      {"an accented letter", 0x82, U'\u00E9'},
      {"light shade", 0xB0, U'\u2591'},
      {"a double corner", 0xC9, U'\u2554'},
      {"a single cross", 0xC5, U'\u253C'},
      {"the full block", 0xDB, U'\u2588'},
      {"the upper half block", 0xDF, U'\u2580'},
      {"sharp s", 0xE1, U'\u00DF'},
      {"the small square", 0xFE, U'\u25A0'},
      {"the no-break space", 0xFF, U'\u00A0'},
  };
  for (const auto& C : Cases) EXPECT_EQ(cp437::toUnicode(C.Byte), C.Shown) << C.What;
}

TEST(Cp437, Utf8KeepsLineEndsAndEncodesEveryWidth) {
  // toUnicode turns 0x0D into a note, but in whole text CR, LF and tab stay as they are, while
  // 0x01 still becomes its glyph.
  EXPECT_EQ(cp437::toUtf8("a\xC9\xCD\xBB\r\n\t\x01"), "a\u2554\u2550\u2557\r\n\t\u263A");
  // The explicit lengths keep the NUL: two bytes for the letter plus one NUL make 3.
  EXPECT_EQ(cp437::toUtf8(std::string_view("\x82\0", 2)), std::string("\u00E9\0", 3));
}

TEST(LittleEndian, ReadsWhatItWrites) {
  unsigned char B[8];
  le::put64(B, 0x0102030405060708ull);
  EXPECT_EQ(B[0], 0x08);
  EXPECT_EQ(B[7], 0x01);
  EXPECT_EQ(le::get64(B), 0x0102030405060708ull);
  EXPECT_EQ(le::get32(B), 0x05060708u);
  // Bytes 6 and 7 hold 0x02 and 0x01, which read back as 0x0102.
  EXPECT_EQ(le::get16(B + 6), 0x0102);
}

}  // namespace
