// Writes one 100 MiB stored file the way the installer writes its support
// files; prints the best time of several runs in milliseconds.
#include "storage/acFileStorage.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_storage_write TARGET_FILE\n");
    return 2;
  }
  constexpr int32_t kSize = 100 << 20;
  TStoredFile File;
  File.Name = "big.bin";
  File.Size = kSize;
  File.Data.SetSize(kSize);
  for (int32_t I = 0; I < kSize; ++I) File.Data.Memory()[I] = static_cast<char>(I * 2654435761u >> 24);
  double Best = 1e30;
  for (int Run = 0; Run < 5; ++Run) {
    const auto T0 = std::chrono::steady_clock::now();
    if (!File.Extract(nullptr, argv[1], false)) return 1;
    const auto T1 = std::chrono::steady_clock::now();
    Best = std::min(Best, std::chrono::duration<double, std::milli>(T1 - T0).count());
  }
  std::printf("%.0f\n", Best);
  return 0;
}
