// bench_wine_extract: one extraction program built twice, for Linux against
// the .so builds of UnRAR.dll and UNACEV2.DLL and for Windows against the
// DLLs, so that bench/wine/run.sh can set the Windows build under Wine
// beside the Linux build on the same archives. Each run loads the library
// once and times only the entry-point calls (best of ROUNDS), so neither
// process nor Wine start-up is in the figure; "start" does nothing, for
// timing start-up on its own.
//
//   bench_wine_extract start
//   bench_wine_extract rar|ace LIBRARY ARCHIVE DESTINATION ROUNDS
//     prints the best round's seconds; DESTINATION is emptied before each
//     round (outside the timed part) and removed at the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "DynamicLibrary.h"
#include "ace/unacev2.h"
#include "rar/unrar.h"

namespace {

namespace fs = std::filesystem;

// One archive extracted below the destination through UnRAR.dll, entry by
// entry, as the installer drives it.
void extractRar(void* library, const std::string& archive, const std::string& destination) {
  const auto open = reinterpret_cast<decltype(&RAROpenArchive)>(FindTestSymbol(library, "RAROpenArchive"));
  const auto read = reinterpret_cast<decltype(&RARReadHeader)>(FindTestSymbol(library, "RARReadHeader"));
  const auto process = reinterpret_cast<decltype(&RARProcessFile)>(FindTestSymbol(library, "RARProcessFile"));
  const auto close = reinterpret_cast<decltype(&RARCloseArchive)>(FindTestSymbol(library, "RARCloseArchive"));
  RAROpenArchiveData data{};
  data.ArcName = archive.c_str();
  data.OpenMode = RAR_OM_EXTRACT;
  void* handle = open(&data);
  if (handle == nullptr) throw std::runtime_error("RAROpenArchive: " + std::to_string(data.OpenResult));
  RARHeaderData header{};
  int code = 0;
  while ((code = read(handle, &header)) == 0) {
    const int result = process(handle, RAR_EXTRACT, const_cast<char*>(destination.c_str()), nullptr);
    if (result != 0) throw std::runtime_error(std::string("RARProcessFile ") + header.FileName + ": " + std::to_string(result));
  }
  close(handle);
  if (code != RAR_END_ARCHIVE) throw std::runtime_error("RARReadHeader: " + std::to_string(code));
}

void extractAce(void* library, const std::string& archive, const std::string& destination) {
  const auto init = reinterpret_cast<decltype(&ACEInitDll)>(FindTestSymbol(library, "ACEInitDll"));
  const auto extract = reinterpret_cast<decltype(&ACEExtract)>(FindTestSymbol(library, "ACEExtract"));
  AceInitData initData{};
  if (init(&initData) != 0) throw std::runtime_error("ACEInitDll failed");
  AceExtractData data{};
  data.DestinationDir = destination.c_str();
  const int code = extract(archive.c_str(), &data);
  if (code != 0) throw std::runtime_error("ACEExtract: " + std::to_string(code));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "start") return 0;
  if (argc != 6) {
    std::fprintf(stderr, "usage: bench_wine_extract start | rar|ace LIBRARY ARCHIVE DESTINATION ROUNDS\n");
    return 2;
  }
  try {
    const std::string kind = argv[1];
    void* library = LoadTestLibrary(argv[2]);
    const std::string archive = argv[3];
    const fs::path destination = argv[4];
    const int rounds = std::atoi(argv[5]);
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
      fs::remove_all(destination);
      fs::create_directories(destination);
      const auto start = std::chrono::steady_clock::now();
      if (kind == "rar")
        extractRar(library, archive, destination.string());
      else
        extractAce(library, archive, destination.string());
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    fs::remove_all(destination);
    std::printf("%.6f\n", best);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_wine_extract: %s\n", error.what());
    return 1;
  }
  return 0;
}
