// unrar-extract LIBRARY ARCHIVE DESTINATION: extracts every entry of ARCHIVE
// (the first volume of a set) below DESTINATION through the library at
// LIBRARY, as the installer drives it, and prints one line per entry: its
// name and the library's code. Built for Linux and for Windows, so that
// tests/wine/rar-fixtures.sh can compare the two libraries' work on the
// same archives.
#include <cstdio>
#include <string>

#include "DynamicLibrary.h"
#include "rar/unrar.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: unrar-extract LIBRARY ARCHIVE DESTINATION\n");
    return 2;
  }
  try {
    void* Library = LoadTestLibrary(argv[1]);
    const auto Open = reinterpret_cast<decltype(&RAROpenArchive)>(FindTestSymbol(Library, "RAROpenArchive"));
    const auto Read = reinterpret_cast<decltype(&RARReadHeader)>(FindTestSymbol(Library, "RARReadHeader"));
    const auto Process = reinterpret_cast<decltype(&RARProcessFile)>(FindTestSymbol(Library, "RARProcessFile"));
    const auto Close = reinterpret_cast<decltype(&RARCloseArchive)>(FindTestSymbol(Library, "RARCloseArchive"));
    RAROpenArchiveData Data{};
    Data.ArcName = argv[2];
    Data.OpenMode = RAR_OM_EXTRACT;
    void* Handle = Open(&Data);
    std::printf("open %d\n", static_cast<int>(Data.OpenResult));
    if (Handle == nullptr) return 0;
    RARHeaderData Header{};
    int Code = 0;
    while ((Code = Read(Handle, &Header)) == 0) {
      const int Result = Process(Handle, RAR_EXTRACT, argv[3], nullptr);
      std::printf("%s %d\n", Header.FileName, Result);
    }
    std::printf("end %d\n", Code);
    Close(Handle);
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "%s\n", Error.what());
    return 1;
  }
  return 0;
}
