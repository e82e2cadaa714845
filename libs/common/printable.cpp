/*
 * Turns arbitrary bytes into text that can be shown without control characters or invisible
 * direction marks taking effect. The input is consumed from the front: ASCII is handled byte by
 * byte, anything else is decoded as strict UTF-8, and the decoded code point decides between
 * copying and escaping. Bytes that do not decode are escaped singly, so any input gives valid
 * UTF-8 output.
 */
#include "common/printable.h"

#include <cstdint>
#include <cstdio>

namespace printable {

namespace {

constexpr unsigned char kDelete = 0x7F;
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;
constexpr char32_t kLeftToRightMark = 0x200E;
constexpr char32_t kRightToLeftMark = 0x200F;
constexpr char32_t kLineSeparator = 0x2028;
constexpr char32_t kParagraphSeparator = 0x2029;
constexpr char32_t kFirstEmbedding = 0x202A;  // LRE, RLE, PDF, LRO, RLO
constexpr char32_t kLastEmbedding = 0x202E;
constexpr char32_t kFirstIsolate = 0x2066;  // LRI, RLI, FSI, PDI
constexpr char32_t kLastIsolate = 0x2069;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool hidesOrMoves(char32_t c) {
  return (c >= kFirstC1 && c <= kLastC1) || c == kLeftToRightMark || c == kRightToLeftMark ||
         c == kLineSeparator || c == kParagraphSeparator || (c >= kFirstEmbedding && c <= kLastEmbedding) ||
         (c >= kFirstIsolate && c <= kLastIsolate);
}

// The length of the well-formed UTF-8 sequence at s[0] and its code point,
// or 0 when the bytes there are not one (overlong forms and surrogates
// included).
size_t sequenceAt(std::string_view s, char32_t& c) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  size_t length;
  char32_t least;
  // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only begin overlong forms, so
  // none of them can lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  // The bytes E0 80 AF decode to 0x2F, below the least value 0x800 for three bytes, and are
  // refused as overlong.
  if (c < least || c > kLastCodePoint || (c >= kFirstSurrogate && c <= kLastSurrogate)) return 0;
  return length;
}

void appendEscape(std::string& out, const char* format, unsigned value) {
  char code[8];
  std::snprintf(code, sizeof code, format, value);
  out += code;
}

}  // namespace

std::string escaped(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  while (!raw.empty()) {
    const auto lead = static_cast<unsigned char>(raw[0]);
    if (lead < 0x80) {
      if (lead < 0x20 || lead == kDelete) {
        appendEscape(out, "\\x%02X", lead);
      } else {
        out += static_cast<char>(lead);
      }
      raw.remove_prefix(1);
      continue;
    }
    char32_t c = 0;
    const size_t length = sequenceAt(raw, c);
    if (length == 0) {
      // Only the lead byte is dropped, so decoding resumes at the very next byte and a valid
      // character after a broken one is kept.
      appendEscape(out, "\\x%02X", lead);
      raw.remove_prefix(1);
      continue;
    }
    if (hidesOrMoves(c)) {
      appendEscape(out, "\\u%04X", static_cast<unsigned>(c));
    } else {
      out.append(raw.substr(0, length));
    }
    raw.remove_prefix(length);
  }
  return out;
}

}  // namespace printable
