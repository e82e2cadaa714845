#include "platform/LibraryLoader.h"

#include "common/file_system.h"
#include "platform/FileUtils.h"

#include <algorithm>
#include <cstdint>
#include <dlfcn.h>
#include <elf.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ReadAt(int Fd, void* Into, size_t Size, uint64_t Offset) {
  return ::pread(Fd, Into, Size, static_cast<off_t>(Offset)) == static_cast<ssize_t>(Size);
}

// The bytes the segments the loader maps need, by the program headers;
// none when the headers themselves lie outside the file.
template <class Ehdr, class Phdr>
std::optional<uint64_t> BytesTheSegmentsNeed(int Fd, uint64_t FileSize) {
  Ehdr Header{};
  if (!ReadAt(Fd, &Header, sizeof Header, 0)) return std::nullopt;
  if (Header.e_phnum == 0) return sizeof Header;
  if (Header.e_phentsize != sizeof(Phdr)) return std::nullopt;
  const uint64_t TableEnd = uint64_t{Header.e_phoff} + uint64_t{Header.e_phnum} * sizeof(Phdr);
  if (Header.e_phoff > FileSize || TableEnd > FileSize) return std::nullopt;
  uint64_t Need = TableEnd;
  for (uint64_t I = 0; I < Header.e_phnum; ++I) {
    Phdr Segment{};
    if (!ReadAt(Fd, &Segment, sizeof Segment, Header.e_phoff + I * sizeof(Phdr))) return std::nullopt;
    if (Segment.p_type != PT_LOAD) continue;
    const uint64_t Offset = Segment.p_offset, Size = Segment.p_filesz;
    if (Offset > UINT64_MAX - Size) return std::nullopt;
    Need = std::max(Need, Offset + Size);
  }
  return Need;
}

// The dynamic loader maps a library's segments as its program headers
// describe them and reads them while it binds: a file cut short inside a
// segment ends the process with SIGBUS instead of failing the load, and a
// FIFO in the library's place blocks it. So both are refused first; what
// the loader reports itself (a missing file, no ELF header) is left to it.
std::string UnloadableProblem(const std::string& Path) {
  struct stat Info {};
  if (::stat(Path.c_str(), &Info) != 0) return "";
  if (!S_ISREG(Info.st_mode)) return Path + ": not a regular file";
  uint64_t Size = 0;
  const files::File File = files::openRegularFile(Path, &Size);
  if (!File.isOpen()) return "";
  const int Fd = File.native();
  unsigned char Ident[EI_NIDENT] = {};
  if (!ReadAt(Fd, Ident, sizeof Ident, 0) || Ident[EI_MAG0] != ELFMAG0 || Ident[EI_MAG1] != ELFMAG1 ||
      Ident[EI_MAG2] != ELFMAG2 || Ident[EI_MAG3] != ELFMAG3)
    return "";
  std::optional<uint64_t> Need = 0;
  if (Ident[EI_CLASS] == ELFCLASS64) Need = BytesTheSegmentsNeed<Elf64_Ehdr, Elf64_Phdr>(Fd, Size);
  if (Ident[EI_CLASS] == ELFCLASS32) Need = BytesTheSegmentsNeed<Elf32_Ehdr, Elf32_Phdr>(Fd, Size);
  if (!Need)
    return Path + ": the file is cut short or damaged: its headers lie outside its " + std::to_string(Size) + " bytes";
  if (*Need > Size)
    return Path + ": the file is cut short: its headers describe " + std::to_string(*Need) + " bytes, it has " +
           std::to_string(Size);
  return "";
}

}  // namespace

bool TLibrary::Load(const std::string& Folder, const std::string& Name,
                    const std::vector<TEntryPoint>& EntryPoints) {
  if (FHandle) return true;
  FLastError.clear();
  // dlopen needs a path: a bare name would search the system's folders.
  const std::string Path = ResolveFileNameCase(IncludeTrailingPathDelimiter(Folder) + Name);
  if (std::string Problem = UnloadableProblem(Path); !Problem.empty()) {
    FLastError = std::move(Problem);
    return false;
  }
  FHandle = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!FHandle) {
    const char* Why = ::dlerror();
    FLastError = Why ? Why : "the library could not be loaded";
    return false;
  }
  return BindAll(Path, EntryPoints, [](void* Handle, const char* Name) { return ::dlsym(Handle, Name); });
}

void TLibrary::Unload() {
  if (FHandle) ::dlclose(FHandle);
  FHandle = nullptr;
}
