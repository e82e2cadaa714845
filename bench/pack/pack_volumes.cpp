// Writes the volumes `installer-files build` writes for a folder, into an
// empty folder, and prints the milliseconds it took:
//   bench_pack_volumes rar|ace FOLDER OUT_FOLDER [VOLUMES]
#include "tools/ReleaseBuild.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: bench_pack_volumes rar|ace FOLDER OUT_FOLDER [VOLUMES]\n", stderr);
    return 2;
  }
  try {
    const TArchiveFormat format = std::string(argv[1]) == "ace" ? TArchiveFormat::Ace : TArchiveFormat::Rar;
    TVolumeSplit split;
    if (argc > 4) split.Volumes = std::strtoul(argv[4], nullptr, 10);
    const auto start = std::chrono::steady_clock::now();
    const auto items = ScanReleaseFolder(argv[2], format);
    WriteReleaseVolumes(items, format, "Bench", split, argv[3]);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("%lld\n", static_cast<long long>(ms.count()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_pack_volumes: %s\n", e.what());
    return 1;
  }
  return 0;
}
