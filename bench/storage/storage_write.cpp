// Writes one 100 MiB stored file the way the installer writes its support
// files: from where it lies in a file into the target; prints the best time
// of several runs in milliseconds. SOURCE_FILE is made first and is also
// what cp copies for the comparison.
#include "storage/acFileStorage.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_storage_write SOURCE_FILE TARGET_FILE\n");
    return 2;
  }
  constexpr int32_t kSize = 100 << 20;
  {
    std::vector<char> Bytes(kSize);
    for (int32_t I = 0; I < kSize; ++I) Bytes[static_cast<size_t>(I)] = static_cast<char>(I * 2654435761u >> 24);
    TFileStream Source(argv[1], TFileStream::fmCreate);
    Source.WriteBuffer(Bytes.data(), kSize);
  }
  TStoredFile File;
  if (!File.LoadFromFile(argv[1])) return 1;
  double Best = 1e30;
  for (int Run = 0; Run < 5; ++Run) {
    const auto T0 = std::chrono::steady_clock::now();
    if (!File.Extract(nullptr, argv[2], false)) return 1;
    const auto T1 = std::chrono::steady_clock::now();
    Best = std::min(Best, std::chrono::duration<double, std::milli>(T1 - T0).count());
  }
  std::printf("%.0f\n", Best);
  return 0;
}
