// bench_wine_data DIR: writes the archives bench/wine/run.sh extracts on
// both systems into DIR: stored.rar (one 200 MiB stored entry: reading,
// CRC and writing, no decoding) and mixed.ace (32 MiB of text, binary,
// audio-like and picture-like parts, LZ77). The compressed RAR case is a
// real archive from the fixtures.
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "bench/MixedContent.h"
#include "tools/writers/ace_writer.h"
#include "tools/writers/rar4_writer.h"

namespace {

constexpr uint64_t kStoredRarBytes = 200ull << 20;
constexpr size_t kAceBytes = size_t{32} << 20;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_wine_data DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  try {
    rar4::write(dir + "/stored", {rar4::Entry::generated("stored.bin", kStoredRarBytes, 1)});
    acew::write(dir + "/mixed", {acew::Entry::file("mixed.bin", MixedContent(kAceBytes))}, {});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_wine_data: %s\n", error.what());
    return 1;
  }
  return 0;
}
