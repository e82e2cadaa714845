#pragma once
// The run-time an installer carries (the application's program, the
// libraries it needs and the Qt plugins it loads) sits in the installer file
// right where the loader's own ELF image ends, before the design data:
//   header: "MTRVRUN2" (8 bytes), u64 length of the body, u64 bytes once
//           unpacked, u32 number of files, u32 CRC-32 of the body
//           (little-endian);
//   body:   u32 number of parts, then for each part: u64 compressed length,
//           u64 bytes once unpacked, u32 number of pieces; then the parts,
//           one after the other, each one zstd frame of pieces, each piece:
//           u16 name length, the name (a relative path), u32 permission bits,
//           u64 offset in its file, u64 size, the bytes.
// The parts are independent so that they are unpacked side by side on as
// many cores as there are; a large file is cut into pieces in several parts
// so that no one part holds up the others. The first part is unpacked
// alone, before the others: it holds what the loader reads at once. A file's first piece is the one
// at offset 0. Because the run-time is found from the ELF header, a damaged
// or re-packed design block never moves it, and the payload tool carries it
// over as part of the program.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

constexpr char kRunTimeMagic[8] = {'M', 'T', 'R', 'V', 'R', 'U', 'N', '2'};
constexpr size_t kRunTimeHeaderSize = 32;
constexpr size_t kRunTimePartCountSize = 4;
constexpr size_t kRunTimePartEntrySize = 20;
constexpr size_t kRunTimePieceHeadSize = 2;     // the name's length
constexpr size_t kRunTimePieceFieldsSize = 20;  // permission bits, offset, size
// Longest entry name, and the most entries and bytes a run-time may hold:
// far above what a real one needs, low enough that nothing overflows.
constexpr size_t kRunTimeMaxName = 1024;
constexpr uint32_t kRunTimeMaxEntries = 100000;
constexpr uint64_t kRunTimeMaxUnpacked = uint64_t{1} << 36;
constexpr uint32_t kRunTimeMaxParts = 1024;

class ERunTimeError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TRunTimePart {
  int64_t Offset = 0;  // of the body in the file
  uint64_t CompressedSize = 0;  // of the body
  uint64_t UnpackedSize = 0;
  uint32_t Entries = 0;  // files
  uint32_t Crc = 0;
};

// One part of the body: where its frame lies in the file, and what it holds.
struct TRunTimeFrame {
  int64_t Offset = 0;
  uint64_t CompressedSize = 0;
  uint64_t UnpackedSize = 0;
  uint32_t Pieces = 0;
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

// The table of parts at the start of Part's body, as it is stored: its
// bytes, for the CRC, and the frames it describes. ERunTimeError when it
// does not fit the body or its sums differ from the header's.
struct TRunTimeTable {
  std::string Bytes;
  std::vector<TRunTimeFrame> Frames;
};
TRunTimeTable ReadRunTimeTable(int Fd, const TRunTimePart& Part);
// The table's bytes for Frames (whose Offsets are not stored).
std::string EncodeRunTimeTable(const std::vector<TRunTimeFrame>& Frames);

// Whether Name may be written below a folder: relative, no empty, "." or
// ".." component, no NUL, not longer than kRunTimeMaxName.
bool IsSafeEntryName(const std::string& Name);
