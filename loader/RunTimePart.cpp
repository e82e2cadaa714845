/*
 * Finds the run-time appended to an ELF program and reads or writes the little-endian header and
 * table of parts that describe it. The search starts where the ELF image ends, so the position is
 * worked out from the program's own tables and not stored. A header found there gives the
 * TRunTimePart that the table reader needs, and the table in turn gives each frame's place in the
 * file. The encoders produce the same layouts, so a change to one side must be made to the other.
 */
#include "loader/RunTimePart.h"

#include "common/little_endian.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <elf.h>
#include <unistd.h>

namespace {

// Uses pread, which leaves the handle's file position alone. Reaching the end of the file before
// Size bytes are read counts as failure.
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
  // Dividing the room left, instead of multiplying Count, keeps huge values from wrapping round.
  // With Size 1000, Offset 900 and EntrySize 64, 100 / 64 allows one entry: Count 1 ends at 964,
  // Count 2 is refused.
  if (Offset > Limit || (EntrySize != 0 && Count > (Limit - Offset) / EntrySize)) return std::nullopt;
  return static_cast<int64_t>(Offset + Count * EntrySize);
}

}  // namespace

std::optional<int64_t> ElfImageEnd(int Fd, int64_t Size) {
  Elf64_Ehdr H;
  if (Size < static_cast<int64_t>(sizeof H) || !ReadFully(Fd, 0, &H, sizeof H)) return std::nullopt;
  if (std::memcmp(H.e_ident, ELFMAG, SELFMAG) != 0 || H.e_ident[EI_CLASS] != ELFCLASS64 ||
      H.e_ident[EI_DATA] != ELFDATA2LSB)
    return std::nullopt;
  // The linker and objcopy put the section table last; the program headers
  // and the segments they describe come before it.
  int64_t End = static_cast<int64_t>(sizeof H);
  const std::optional<int64_t> Sections = TableEnd(H.e_shoff, H.e_shnum, H.e_shentsize, Size);
  const std::optional<int64_t> Segments = TableEnd(H.e_phoff, H.e_phnum, H.e_phentsize, Size);
  if (!Sections || !Segments) return std::nullopt;
  // An absent table with offset and count 0 ends at 0, so it never pulls End below the ELF header.
  End = std::max({End, *Sections, *Segments});
  for (uint16_t I = 0; I < H.e_phnum; ++I) {
    Elf64_Phdr P;
    // Entries larger than Elf64_Phdr are accepted, because the step between them is e_phentsize;
    // smaller ones would be read past their end.
    if (H.e_phentsize < sizeof P ||
        !ReadFully(Fd, static_cast<int64_t>(H.e_phoff) + int64_t{I} * H.e_phentsize, &P, sizeof P))
      return std::nullopt;
    const std::optional<int64_t> Segment = TableEnd(P.p_offset, 1, P.p_filesz, Size);
    if (!Segment) return std::nullopt;
    End = std::max(End, *Segment);
  }
  return End;
}

std::optional<TRunTimePart> FindRunTimePart(int Fd, int64_t Size) {
  const std::optional<int64_t> Start = ElfImageEnd(Fd, Size);
  // ElfImageEnd never gives more than Size, so the subtraction cannot go negative. An empty result
  // means no run-time was found; once the magic matches, bad figures throw instead.
  if (!Start || Size - *Start < static_cast<int64_t>(kRunTimeHeaderSize)) return std::nullopt;
  unsigned char Raw[kRunTimeHeaderSize];
  if (!ReadFully(Fd, *Start, Raw, sizeof Raw) || std::memcmp(Raw, kRunTimeMagic, sizeof kRunTimeMagic) != 0)
    return std::nullopt;
  TRunTimePart Part;
  Part.Offset = *Start + static_cast<int64_t>(kRunTimeHeaderSize);
  Part.CompressedSize = le::get64(Raw + 8);
  Part.UnpackedSize = le::get64(Raw + 16);
  Part.Entries = le::get32(Raw + 24);
  Part.Crc = le::get32(Raw + 28);
  if (Part.CompressedSize > static_cast<uint64_t>(Size - Part.Offset))
    throw ERunTimeError("its run-time is cut short");
  if (Part.UnpackedSize > kRunTimeMaxUnpacked || Part.Entries > kRunTimeMaxEntries)
    throw ERunTimeError("its run-time is damaged");
  return Part;
}

std::string EncodeRunTimeHeader(const TRunTimePart& Part) {
  unsigned char Raw[kRunTimeHeaderSize];
  std::memcpy(Raw, kRunTimeMagic, sizeof kRunTimeMagic);
  le::put64(Raw + 8, Part.CompressedSize);
  le::put64(Raw + 16, Part.UnpackedSize);
  le::put32(Raw + 24, Part.Entries);
  le::put32(Raw + 28, Part.Crc);
  return std::string(reinterpret_cast<const char*>(Raw), sizeof Raw);
}

TRunTimeTable ReadRunTimeTable(int Fd, const TRunTimePart& Part) {
  TRunTimeTable Table;
  unsigned char Count[kRunTimePartCountSize];
  if (Part.CompressedSize < sizeof Count || !ReadFully(Fd, Part.Offset, Count, sizeof Count))
    throw ERunTimeError("its run-time is cut short");
  const uint32_t Parts = le::get32(Count);
  if (Parts == 0 || Parts > kRunTimeMaxParts) throw ERunTimeError("its run-time is damaged: its table of parts is wrong");
  const uint64_t TableSize = sizeof Count + uint64_t{Parts} * kRunTimePartEntrySize;
  if (TableSize > Part.CompressedSize) throw ERunTimeError("its run-time is cut short");
  Table.Bytes.resize(static_cast<size_t>(TableSize));
  if (!ReadFully(Fd, Part.Offset, Table.Bytes.data(), Table.Bytes.size()))
    throw ERunTimeError("its run-time is cut short");
  // Every sum is checked against its bound before it grows, so none can
  // wrap round.
  int64_t At = Part.Offset + static_cast<int64_t>(TableSize);
  // The table counts towards the part's CompressedSize, so the sum starts with it. With a
  // CompressedSize of 1000 and a table of 40 bytes, frames of 600 and 360 bytes fill the part
  // exactly.
  uint64_t Compressed = TableSize;
  uint64_t Unpacked = 0;
  const auto* Raw = reinterpret_cast<const unsigned char*>(Table.Bytes.data()) + sizeof Count;
  for (uint32_t I = 0; I < Parts; ++I, Raw += kRunTimePartEntrySize) {
    TRunTimeFrame Frame;
    Frame.Offset = At;
    Frame.CompressedSize = le::get64(Raw);
    Frame.UnpackedSize = le::get64(Raw + 8);
    Frame.Pieces = le::get32(Raw + 16);
    if (Frame.CompressedSize > Part.CompressedSize - Compressed) throw ERunTimeError("its run-time is cut short");
    if (Frame.UnpackedSize > Part.UnpackedSize - Unpacked)
      throw ERunTimeError("its run-time is damaged: it is larger than it says");
    if (Frame.Pieces > kRunTimeMaxEntries) throw ERunTimeError("its run-time is damaged: its table of parts is wrong");
    Compressed += Frame.CompressedSize;
    Unpacked += Frame.UnpackedSize;
    At += static_cast<int64_t>(Frame.CompressedSize);
    Table.Frames.push_back(Frame);
  }
  // The loop only rules out sums that are too large; these two checks refuse a table that accounts
  // for less than the header promises.
  if (Compressed != Part.CompressedSize) throw ERunTimeError("its run-time is damaged: it holds more than it says");
  if (Unpacked != Part.UnpackedSize) throw ERunTimeError("its run-time is cut short");
  return Table;
}

// Frame offsets are not written: the reader adds up the compressed sizes, so Frames must be in the
// order in which their data follows the table.
std::string EncodeRunTimeTable(const std::vector<TRunTimeFrame>& Frames) {
  std::string Bytes(kRunTimePartCountSize + Frames.size() * kRunTimePartEntrySize, '\0');
  auto* Raw = reinterpret_cast<unsigned char*>(Bytes.data());
  le::put32(Raw, static_cast<uint32_t>(Frames.size()));
  Raw += kRunTimePartCountSize;
  for (const TRunTimeFrame& Frame : Frames) {
    le::put64(Raw, Frame.CompressedSize);
    le::put64(Raw + 8, Frame.UnpackedSize);
    le::put32(Raw + 16, Frame.Pieces);
    Raw += kRunTimePartEntrySize;
  }
  return Bytes;
}

bool IsSafeEntryName(const std::string& Name) {
  if (Name.empty() || Name.size() > kRunTimeMaxName || Name.front() == '/' ||
      Name.find('\0') != std::string::npos)
    return false;
  size_t Begin = 0;
  // The bound includes Name.size() so that a trailing slash is caught: for "a/" the second round
  // starts at 2 and finds an empty part. For "a/b" Begin ends at 4 and the loop stops.
  while (Begin <= Name.size()) {
    size_t End = Name.find('/', Begin);
    if (End == std::string::npos) End = Name.size();
    const std::string Part = Name.substr(Begin, End - Begin);
    if (Part.empty() || Part == "." || Part == "..") return false;
    Begin = End + 1;
  }
  return true;
}
