/*
 * Builds whole archives in memory: the signature, a main header, a file header followed by the raw
 * content for each entry, then an end header. block() puts size and checksum around fields that
 * archive() and fileHeader() supply, so a header must be complete before it gets there. Content
 * goes in uncompressed, which is why its own length normally serves as both data size and unpacked
 * size.
 */
#include "rar5_builder.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace rar5 {
namespace {

// Ends in a NUL of its own, so archive() passes the length 8; a strlen would stop at 7.
constexpr char kSignature[] = "Rar!\x1A\x07\x01\x00";

enum : uint64_t { kMainHeader = 1, kFileHeader = 2, kEndHeader = 5 };
enum : uint64_t { kHasDataArea = 0x02 };
enum : uint64_t { kFileHasMtime = 0x02, kFileHasCrc = 0x04 };
constexpr uint64_t kHostUnix = 1;
constexpr uint32_t kMtime = 1704164646;  // 2024-01-02 03:04:06 UTC

// Seven bits per byte, lowest first, with the top bit set while more follow: 300 gives AC 02, and
// 0 still gives one byte.
std::string vint(uint64_t v) {
  std::string out;
  do {
    unsigned char b = v & 0x7F;
    v >>= 7;
    if (v != 0) b |= 0x80;
    out += static_cast<char>(b);
  } while (v != 0);
  return out;
}

std::string u32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

uint32_t crcOf(const std::string& s) {
  return static_cast<uint32_t>(::crc32_z(0, reinterpret_cast<const Bytef*>(s.data()), s.size()));
}

// CRC-32, header size, then the header: type, flags, [data size], fields.
std::string block(uint64_t type, uint64_t flags, const std::string& dataSize, const std::string& fields) {
  const std::string header = vint(type) + vint(flags) + dataSize + fields;
  // The size counts from the type field on and leaves itself out, while the CRC covers the size as
  // well.
  const std::string sized = vint(header.size()) + header;
  return u32(crcOf(sized)) + sized;
}

std::string fileHeader(const File& f, uint64_t dataSize) {
  const std::string fields = vint(kFileHasMtime | kFileHasCrc) + vint(f.content.size()) + vint(f.unixMode) +
                             u32(kMtime) + u32(crcOf(f.content)) + vint(0) /* stored, version 0 */ +
                             vint(kHostUnix) + vint(f.name.size()) + f.name;
  return block(kFileHeader, kHasDataArea, vint(dataSize), fields);
}

}  // namespace

std::string archive(const std::vector<File>& files) {
  std::string out(kSignature, 8);
  out += block(kMainHeader, 0, "", vint(0));
  for (const File& f : files) {
    if (f.wrapToOwnHeader) {
      // Any size from 2^63 up takes ten bytes, so the header's length is
      // known before the size is.
      const uint64_t headerSize = fileHeader(f, uint64_t{1} << 63).size();
      // 2^64 - headerSize added to headerSize is 0 modulo 2^64.
      out += fileHeader(f, uint64_t{0} - headerSize);
    } else {
      out += fileHeader(f, f.content.size());
    }
    out += f.content;
  }
  out += block(kEndHeader, 0, "", vint(0));
  return out;
}

void save(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Buffered bytes may fail only when they reach the disk, so flush comes before the check.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace rar5
