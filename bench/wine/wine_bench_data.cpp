// bench_wine_data DIR: writes the archives bench/wine/run.sh extracts on
// both systems into DIR: stored.rar (one 200 MiB stored entry: reading,
// CRC and writing, no decoding) and mixed.ace (32 MiB of text, binary,
// audio-like and picture-like parts, LZ77). The compressed RAR case is a
// real archive from the fixtures.
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "tools/writers/ace_writer.h"
#include "tools/writers/rar4_writer.h"

namespace {

constexpr uint64_t kStoredRarBytes = 200ull << 20;
constexpr size_t kAceBytes = size_t{32} << 20;

// A quarter each of text, repeated binary, a sound wave and picture rows.
std::string mixedContent(size_t size) {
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_wine_data DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  try {
    rar4::write(dir + "/stored", {rar4::Entry::generated("stored.bin", kStoredRarBytes, 1)});
    acew::write(dir + "/mixed", {acew::Entry::file("mixed.bin", mixedContent(kAceBytes))}, {});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_wine_data: %s\n", error.what());
    return 1;
  }
  return 0;
}
