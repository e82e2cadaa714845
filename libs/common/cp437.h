// DOS text (code page 437) to Unicode, with the glyphs DOS shows for the
// control range. One table for everything that reads DOS text: entry names
// of old archives and NFO files. No dependencies, so the run-time libraries
// can link it too.
#pragma once

#include <string>
#include <string_view>

namespace cp437 {

// The character DOS shows for the byte (0x00 stays U+0000).
char32_t toUnicode(unsigned char byte);
// UTF-8 of DOS text, byte by byte; tabs and line ends (CR, LF) stay what
// they are, every other byte becomes its glyph.
std::string toUtf8(std::string_view dos);

}  // namespace cp437
