#pragma once
// The ACE benchmarks' data: what a release holds, a quarter each of text,
// repeated binary, a sound wave and picture rows, made at run time.

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/writers/ace_writer.h"

inline std::string MixedContent(size_t size) {
  const size_t part = size / 4;
  std::string out = acew::text(part, 11);
  std::string binary = acew::noise(part / 4, 12);
  while (out.size() < 2 * part) out += binary.substr(0, std::min(binary.size(), 2 * part - out.size())), binary[7]++;
  for (size_t i = 0; out.size() < 3 * part; ++i) {
    const int v = static_cast<int>(8000 * std::sin(i / 15.0) + 2000 * std::sin(i / 3.1));
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  }
  for (size_t i = 0; out.size() < size; ++i) out += static_cast<char>((i % 640) / 5 + (i / 640) % 7);
  out.resize(size);
  return out;
}
