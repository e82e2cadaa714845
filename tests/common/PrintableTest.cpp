// Archive names as a user is shown them: every byte visible, nothing that
// moves the cursor, clears the screen or turns the text around.

#include "common/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Printable, EscapesWhatWouldNotShowAsItIsStored) {
  using namespace std::string_literals;
  const struct { const char* Fault; std::string Raw; std::string Shown; } Cases[] = {
      {"plain ASCII is changed", "docs/readme.txt", "docs/readme.txt"},
      {"a DOS separator is doubled", "t\\t.txt", "t\\t.txt"},
      {"valid UTF-8 is mangled", "\xC3\xA4pfel \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA4pfel \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"control bytes of rar5_dirdata reach the terminal", "dir\x03\x11name", "dir\\x03\\x11name"},
      {"escape starts a terminal sequence", "\x1B[2Jgone", "\\x1B[2Jgone"},
      {"a line end splits one line into two", "a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
      {"a NUL byte ends the text early", "a\0b"s, "a\\x00b"},
      {"delete is let through", "a\x7F", "a\\x7F"},
      {"invalid UTF-8 becomes a replacement mark", "caf\xE9!", "caf\\xE9!"},
      {"a lone continuation byte is let through", "\x80x", "\\x80x"},
      {"an overlong slash passes as a slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"a surrogate is let through", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"a sequence cut at the end is let through", "ab\xE2\x82", "ab\\xE2\\x82"},
      {"a code point past U+10FFFF is let through", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"a C1 control is let through", "a\xC2\x9B" "b", "a\\u009Bb"},
      {"a right-to-left override turns the name around", "invoice\xE2\x80\xAEtxt.exe", "invoice\\u202Etxt.exe"},
      {"an isolate hides the order", "x\xE2\x81\xA6y", "x\\u2066y"},
      {"a line separator splits the line", "x\xE2\x80\xA8y", "x\\u2028y"},
  };
  for (const auto& C : Cases) EXPECT_EQ(printable::escaped(C.Raw), C.Shown) << C.Fault;
}

}  // namespace
