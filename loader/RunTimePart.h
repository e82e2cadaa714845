#pragma once
// The run-time an installer carries (the application's program, the
// libraries it needs and the Qt plugins it loads) sits in the installer file
// right where the loader's own ELF image ends, before the design data:
//   header: "MTRVRUN1" (8 bytes), u64 length of the compressed stream,
//           u64 bytes once unpacked, u32 number of entries, u32 CRC-32 of the
//           compressed stream (little-endian);
//   then one zstd stream of entries, each: u16 name length, the name (a
//           relative path), u32 permission bits, u64 size, the bytes.
// Because it is found from the ELF header, a damaged or re-packed design
// block never moves it, and the payload tool carries it over as part of the
// program.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

constexpr char kRunTimeMagic[8] = {'M', 'T', 'R', 'V', 'R', 'U', 'N', '1'};
constexpr size_t kRunTimeHeaderSize = 32;
// Longest entry name, and the most entries and bytes a run-time may hold:
// far above what a real one needs, low enough that nothing overflows.
constexpr size_t kRunTimeMaxName = 1024;
constexpr uint32_t kRunTimeMaxEntries = 100000;
constexpr uint64_t kRunTimeMaxUnpacked = uint64_t{1} << 36;

class ERunTimeError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TRunTimePart {
  int64_t Offset = 0;  // of the compressed stream in the file
  uint64_t CompressedSize = 0;
  uint64_t UnpackedSize = 0;
  uint32_t Entries = 0;
  uint32_t Crc = 0;
};

// Where the ELF image of the program in file Fd (Size bytes) ends; no value
// when the file does not start with a 64-bit ELF header or its tables lie
// outside the file.
std::optional<int64_t> ElfImageEnd(int Fd, int64_t Size);

// The run-time part of the program in file Fd (Size bytes): no value when
// the program carries none; ERunTimeError when its header is there but does
// not fit the file.
std::optional<TRunTimePart> FindRunTimePart(int Fd, int64_t Size);

// The header's bytes for Part (whose Offset is not stored).
std::string EncodeRunTimeHeader(const TRunTimePart& Part);

// Whether Name may be written below a folder: relative, no empty, "." or
// ".." component, no NUL, not longer than kRunTimeMaxName.
bool IsSafeEntryName(const std::string& Name);
