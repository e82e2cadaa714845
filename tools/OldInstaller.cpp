#include "tools/OldInstaller.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <optional>
#include <unistd.h>

namespace {

bool ReadFully(int Fd, int64_t Offset, void* Buffer, size_t Size) {
  auto* P = static_cast<char*>(Buffer);
  while (Size > 0) {
    const ssize_t N = ::pread(Fd, P, Size, Offset);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    P += N;
    Size -= static_cast<size_t>(N);
    Offset += N;
  }
  return true;
}

// End of a table of Count entries of EntrySize bytes at Offset, when it
// lies within Size.
std::optional<int64_t> TableEnd(uint64_t Offset, uint64_t Count, uint64_t EntrySize, int64_t Size) {
  const uint64_t Limit = static_cast<uint64_t>(Size);
  if (Offset > Limit || (EntrySize != 0 && Count > (Limit - Offset) / EntrySize)) return std::nullopt;
  return static_cast<int64_t>(Offset + Count * EntrySize);
}

// Where the ELF image of the program in file Fd (Size bytes) ends: the
// linker puts the section table last, the program headers and segments
// before it.
std::optional<int64_t> ElfImageEnd(int Fd, int64_t Size) {
  Elf64_Ehdr H;
  if (Size < static_cast<int64_t>(sizeof H) || !ReadFully(Fd, 0, &H, sizeof H)) return std::nullopt;
  if (std::memcmp(H.e_ident, ELFMAG, SELFMAG) != 0 || H.e_ident[EI_CLASS] != ELFCLASS64) return std::nullopt;
  int64_t End = static_cast<int64_t>(sizeof H);
  const std::optional<int64_t> Sections = TableEnd(H.e_shoff, H.e_shnum, H.e_shentsize, Size);
  const std::optional<int64_t> Segments = TableEnd(H.e_phoff, H.e_phnum, H.e_phentsize, Size);
  if (!Sections || !Segments) return std::nullopt;
  End = std::max({End, *Sections, *Segments});
  for (uint16_t I = 0; I < H.e_phnum; ++I) {
    Elf64_Phdr P;
    if (H.e_phentsize < sizeof P ||
        !ReadFully(Fd, static_cast<int64_t>(H.e_phoff) + int64_t{I} * H.e_phentsize, &P, sizeof P))
      return std::nullopt;
    const std::optional<int64_t> Segment = TableEnd(P.p_offset, 1, P.p_filesz, Size);
    if (!Segment) return std::nullopt;
    End = std::max(End, *Segment);
  }
  return End;
}

}  // namespace

bool CarriesLoaderRunTime(int Fd, int64_t ProgramEnd) {
  const std::optional<int64_t> Start = ElfImageEnd(Fd, ProgramEnd);
  char Magic[sizeof kLoaderRunTimeMagic];
  return Start && ProgramEnd - *Start >= static_cast<int64_t>(sizeof Magic) &&
         ReadFully(Fd, *Start, Magic, sizeof Magic) && std::memcmp(Magic, kLoaderRunTimeMagic, sizeof Magic) == 0;
}
