#include "rar/rar_headers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/crc32.h"
#include "common/little_endian.h"
#include "rar/unrar.h"

namespace unrar {
namespace {

constexpr unsigned char kRar4Signature[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr unsigned char kRar5Signature[8] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};

// Self-extracting archives carry the RAR data behind a program; this is how
// far we look for it.
constexpr size_t kSfxSearchLimit = 1 << 20;
// A comment bigger than this is not one we would show anyway.
constexpr uint64_t kCommentLimit = 1 << 20;
// RAR 5 caps its header size at 2 MiB.
constexpr uint64_t kRar5HeaderLimit = 2 << 20;

// Reads whole ranges at an offset, so the walker never disturbs a file
// offset that someone else relies on.
class Reader {
 public:
  explicit Reader(files::NativeHandle file) : file_(file) {}

  // Learns the volume's length, which bounds every position the walk may
  // reach. false when the file cannot be looked at.
  bool measure() {
    const std::optional<uint64_t> size = files::sizeOf(file_);
    if (!size) return false;
    size_ = *size;
    return true;
  }
  uint64_t size() const { return size_; }

  // Returns the number of bytes read (short only at end of file), -1 on error.
  int64_t read(uint64_t offset, void* buf, size_t size) { return files::readAt(file_, offset, buf, size); }

 private:
  files::NativeHandle file_;
  uint64_t size_ = 0;
};

// Where the block after one at start begins: behind its header and its
// data. Both sizes come from the archive, so the sum may wrap or point past
// the end of the volume; either means the headers are damaged, and so does
// a position that does not move forward (the walk would never end).
bool nextBlockAt(uint64_t start, uint64_t headerSize, uint64_t dataSize, uint64_t volumeSize,
                 uint64_t& next) {
  // Comparing against what is left, instead of adding first, keeps the unsigned arithmetic from
  // wrapping. With a volume of 100 bytes, start 90, header 7 and data 5: 7 fits in the remaining
  // 10, dataStart becomes 97, but 5 exceeds the remaining 3, so the block is rejected.
  if (start > volumeSize || headerSize > volumeSize - start) return false;
  const uint64_t dataStart = start + headerSize;
  if (dataSize > volumeSize - dataStart) return false;
  next = dataStart + dataSize;
  // Fails only when header and data are both empty.
  return next > start;
}

uint32_t crc32Of(const unsigned char* p, size_t n) {
  return checksum::crc32Update(0, p, n);
}

// Encodes one code point in one to four bytes, the lead byte telling the length and each further
// byte carrying six bits. 0x20AC, for example, takes the three-byte branch and becomes E2 82 AC.
// Surrogate values are not rejected here; utf16ToUtf8 pairs them beforehand where it can.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string utf16ToUtf8(const std::vector<uint16_t>& units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t u = units[i];
    // A high surrogate followed by a low one forms a single code point: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, and the extra increment skips the second unit. An unpaired
    // surrogate falls through and is encoded by itself as three bytes.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    appendUtf8(out, u);
  }
  return out;
}

// RAR 4 Unicode names: an 8-bit name, a NUL, then UTF-16 packed against the
// 8-bit name.
std::string decodeRar4UnicodeName(const unsigned char* field, size_t size) {
  // The search is bounded by size because the field has no terminator of its own. Whether a NUL is
  // found decides between the two name forms.
  const unsigned char* nul = static_cast<const unsigned char*>(std::memchr(field, 0, size));
  if (nul == nullptr) return std::string(reinterpret_cast<const char*>(field), size);  // UTF-8 form
  const size_t plainLen = static_cast<size_t>(nul - field);
  const unsigned char* packed = nul + 1;
  const size_t packedLen = size - plainLen - 1;
  // Nothing follows the NUL, so the 8-bit name is all there is.
  if (packedLen == 0) return std::string(reinterpret_cast<const char*>(field), plainLen);

  std::vector<uint16_t> out;
  size_t pos = 0;
  // The first packed byte is the upper half shared by operations 1 and 3, which lets names from
  // one alphabet store a single byte per character.
  const unsigned highByte = packed[pos++];
  unsigned flags = 0;
  int flagBits = 0;
  // Each flag byte holds four two-bit operations, taken from the top: 0x1B yields 0, 1, 2, 3. A
  // new flag byte is fetched once its eight bits are spent. Input that ends early is not an error;
  // the characters decoded so far become the name.
  while (pos < packedLen) {
    if (flagBits == 0) {
      flags = packed[pos++];
      flagBits = 8;
      if (pos >= packedLen) break;
    }
    const unsigned op = (flags >> 6) & 3;
    flags <<= 2;
    flagBits -= 2;
    switch (op) {
      case 0:
        out.push_back(packed[pos++]);
        break;
      case 1:
        out.push_back(static_cast<uint16_t>(packed[pos++] | (highByte << 8)));
        break;
      case 2:
        // This operation needs both bytes of a full UTF-16 unit, while the loop condition
        // guarantees just one.
        if (pos + 1 >= packedLen) return utf16ToUtf8(out);
        out.push_back(static_cast<uint16_t>(packed[pos] | (packed[pos + 1] << 8)));
        pos += 2;
        break;
      case 3: {
        // A run copied from the 8-bit name at the same position as the output. The low seven bits
        // plus 2 give its length, so 0x83 means five characters, and the top bit announces a
        // correction byte. With correction 0x10 and high byte 0x04, a plain 0x30 becomes 0x0440.
        const unsigned length = packed[pos++];
        unsigned correction = 0;
        const bool corrected = (length & 0x80) != 0;
        if (corrected) {
          if (pos >= packedLen) return utf16ToUtf8(out);
          correction = packed[pos++];
        }
        // Stopping at plainLen keeps the read of field inside the 8-bit name, however long the run
        // claims to be.
        for (unsigned n = (length & 0x7F) + 2; n > 0 && out.size() < plainLen; --n) {
          const unsigned c = field[out.size()];
          out.push_back(corrected ? static_cast<uint16_t>(((c + correction) & 0xFF) | (highByte << 8))
                                  : static_cast<uint16_t>(c));
        }
        break;
      }
    }
  }
  return utf16ToUtf8(out);
}

// Finds the signature at the start, or behind a self-extractor stub.
bool findSignature(Reader& in, Format& format, uint64_t& offset) {
  // The return value speaks only of reading: false means an I/O error, while a volume with no
  // signature returns true and leaves format at Unknown, which parseVolume reports as NotRar.
  unsigned char head[8] = {};
  ssize_t n = in.read(0, head, sizeof head);
  if (n < 0) return false;
  // avail guards both comparisons, because near the end of the data fewer bytes may remain than a
  // signature needs. The two signatures differ in their seventh byte, so one can't be taken for
  // the other.
  auto match = [&](const unsigned char* p, size_t avail) {
    if (avail >= 8 && std::memcmp(p, kRar5Signature, 8) == 0) return Format::Rar5;
    if (avail >= 7 && std::memcmp(p, kRar4Signature, 7) == 0) return Format::Rar4;
    return Format::Unknown;
  };
  format = match(head, static_cast<size_t>(n));
  offset = 0;
  if (format != Format::Unknown) return true;
  // Only a file that starts like a Windows or ELF program is searched further. For anything else
  // the verdict from offset 0 stands, which spares reading up to 1 MiB of an unrelated file.
  const bool program = (n >= 2 && head[0] == 'M' && head[1] == 'Z') ||
                       (n >= 4 && std::memcmp(head, "\x7F" "ELF", 4) == 0);
  if (!program) return true;
  std::vector<unsigned char> buf(static_cast<size_t>(std::min<uint64_t>(kSfxSearchLimit, in.size())));
  n = in.read(0, buf.data(), buf.size());
  if (n < 0) return false;
  // Offset 0 was tested above, so the search begins at 1. The bound leaves room for the shorter
  // signature, and match checks for itself whether the longer one fits. The first hit wins, and
  // its offset becomes the base of the walk.
  for (size_t i = 1; i + 7 <= static_cast<size_t>(n); ++i) {
    if (buf[i] != 0x52) continue;
    format = match(buf.data() + i, static_cast<size_t>(n) - i);
    if (format != Format::Unknown) {
      offset = i;
      return true;
    }
  }
  return true;
}

// ---------------------------------------------------------------- RAR 4

enum : uint8_t {
  kRar4Main = 0x73,
  kRar4File = 0x74,
  kRar4NewSub = 0x7A,
  kRar4End = 0x7B,
};

// Flags of every RAR 4 block.
constexpr uint16_t kRar4LongBlock = 0x8000;  // a 32-bit data size follows the header fields
// Main header flags.
constexpr uint16_t kRar4MainVolume = 0x0001;
constexpr uint16_t kRar4MainComment = 0x0002;
constexpr uint16_t kRar4MainNewNumbering = 0x0010;
constexpr uint16_t kRar4MainEncryptedHeaders = 0x0080;
// Set on a set's first volume by every writer since RAR 3.0; older sets
// only show a later volume by its first file header (split before) or its
// end block's volume number.
constexpr uint16_t kRar4MainFirstVolume = 0x0100;
// File header flags.
constexpr uint16_t kRar4FileSplitBefore = 0x0001;
constexpr uint16_t kRar4FileSplitAfter = 0x0002;
constexpr uint16_t kRar4FileEncrypted = 0x0004;
constexpr uint16_t kRar4FileDirectory = 0x00E0;  // all three dictionary bits
constexpr uint16_t kRar4FileLowFlags = 0x00FF;   // what the header record passes on
constexpr uint16_t kRar4FileLarge = 0x0100;      // 64-bit sizes
constexpr uint16_t kRar4FileUnicodeName = 0x0200;
// End block flags.
constexpr uint16_t kRar4EndNextVolume = 0x0001;
constexpr uint16_t kRar4EndDataCrc = 0x0002;
constexpr uint16_t kRar4EndVolumeNumber = 0x0008;
// End block fields after the base header: the data CRC (32 bits) when
// flagged, then the volume's number in its set (16 bits, 0 = the first).
constexpr size_t kRar4EndDataCrcSize = 4;
constexpr size_t kRar4EndVolumeNumberSize = 2;
// Fields of every block header (offsets from the block start).
constexpr size_t kRar4HeadCrc = 0;    // 16 bits: the low half of the header's CRC-32
// The header checksum covers everything from this field on, leaving out the two checksum bytes
// before it.
constexpr size_t kRar4HeadType = 2;   // 8 bits
constexpr size_t kRar4HeadFlags = 3;  // 16 bits
constexpr size_t kRar4HeadSize = 5;   // 16 bits: the whole header
constexpr size_t kRar4BaseHeaderSize = 7;
constexpr size_t kRar4AddSize = 7;    // 32 bits: the data size of a long block
constexpr size_t kRar4LongBlockHeaderSize = 11;
// Main header: the base fields, two reserved fields.
constexpr size_t kRar4MainHeaderSize = 13;
// File header fields.
constexpr size_t kRar4PackSize = 7;   // 32 bits, where a long block keeps its data size
constexpr size_t kRar4UnpSize = 11;   // 32 bits
constexpr size_t kRar4HostOs = 15;    // 8 bits
constexpr size_t kRar4FileCrc = 16;   // 32 bits
constexpr size_t kRar4FileTime = 20;  // 32 bits, MS-DOS date and time
constexpr size_t kRar4UnpVer = 24;    // 8 bits
constexpr size_t kRar4Method = 25;    // 8 bits
constexpr size_t kRar4NameSize = 26;  // 16 bits
constexpr size_t kRar4FileAttr = 28;  // 32 bits
constexpr size_t kRar4FileHeaderSize = 32;
constexpr size_t kRar4HighPackSize = 32;  // large files: the high halves of the sizes
constexpr size_t kRar4HighUnpSize = 36;
// Names start here when the large flag is set and at 32 otherwise, as the two high halves push
// them back by eight bytes.
constexpr size_t kRar4LargeFileHeaderSize = 40;
constexpr uint8_t kRar4MethodStore = 0x30;
constexpr uint32_t kDosAttrDirectory = 0x10;

ParseResult parseRar4(Reader& in, uint64_t offset, VolumeInfo& out) {
  uint64_t pos = offset + sizeof kRar4Signature;
  std::vector<unsigned char> hdr;

  // Reads one block header at pos into hdr; returns its data size through
  // dataSize. false when the volume ends or the header is unusable.
  auto readBlock = [&](uint64_t& dataSize, bool& truncated, bool& readError) -> bool {
    unsigned char base[kRar4BaseHeaderSize];
    ssize_t n = in.read(pos, base, sizeof base);
    if (n < 0) {
      readError = true;
      return false;
    }
    if (n == 0) return false;
    if (n < static_cast<ssize_t>(kRar4BaseHeaderSize)) {
      truncated = true;
      return false;
    }
    const uint16_t size = le::get16(base + kRar4HeadSize);
    if (size < kRar4BaseHeaderSize) {
      out.damaged = true;
      return false;
    }
    hdr.resize(size);
    n = in.read(pos, hdr.data(), size);
    if (n < 0) {
      readError = true;
      return false;
    }
    if (static_cast<size_t>(n) < size) {
      truncated = true;
      return false;
    }
    const uint8_t type = hdr[kRar4HeadType];
    const uint16_t flags = le::get16(&hdr[kRar4HeadFlags]);
    dataSize = 0;
    if (type == kRar4File || type == kRar4NewSub) {
      if (size < kRar4FileHeaderSize) {
        out.damaged = true;
        return false;
      }
      dataSize = le::get32(&hdr[kRar4PackSize]);
      if ((flags & kRar4FileLarge) != 0 && size >= kRar4LargeFileHeaderSize)
        dataSize |= static_cast<uint64_t>(le::get32(&hdr[kRar4HighPackSize])) << 32;
    } else if ((flags & kRar4LongBlock) != 0 && size >= kRar4LongBlockHeaderSize) {
      dataSize = le::get32(&hdr[kRar4AddSize]);
    }
    return true;
  };

  uint64_t dataSize = 0;
  bool truncated = false;
  bool readError = false;
  bool firstVolumeFlag = false;
  uint32_t endVolumeNumber = 0;
  if (!readBlock(dataSize, truncated, readError)) {
    if (readError) return ParseResult::ReadError;
    return ParseResult::Truncated;
  }
  if (hdr[kRar4HeadType] != kRar4Main || hdr.size() < kRar4MainHeaderSize) return ParseResult::Truncated;
  {
    const uint16_t flags = le::get16(&hdr[kRar4HeadFlags]);
    out.isVolume = (flags & kRar4MainVolume) != 0;
    out.newNumbering = (flags & kRar4MainNewNumbering) != 0;
    out.headersEncrypted = (flags & kRar4MainEncryptedHeaders) != 0;
    firstVolumeFlag = (flags & kRar4MainFirstVolume) != 0;
    if ((flags & kRar4MainComment) != 0) {
      // An old-style comment packed inside the main header: always
      // compressed in practice, which we cannot decode.
      out.comment.present = true;
      out.comment.readable = false;
    }
    if (out.headersEncrypted) return ParseResult::Ok;
  }
  if (!nextBlockAt(pos, hdr.size(), dataSize, in.size(), pos)) return ParseResult::Truncated;

  while (readBlock(dataSize, truncated, readError)) {
    const uint16_t storedCrc = le::get16(&hdr[kRar4HeadCrc]);
    uint64_t next = 0;
    if ((crc32Of(hdr.data() + kRar4HeadType, hdr.size() - kRar4HeadType) & 0xFFFF) != storedCrc ||
        !nextBlockAt(pos, hdr.size(), dataSize, in.size(), next)) {
      out.damaged = true;
      break;
    }
    const uint8_t type = hdr[kRar4HeadType];
    const uint16_t flags = le::get16(&hdr[kRar4HeadFlags]);
    if (type == kRar4File || type == kRar4NewSub) {
      const bool large = (flags & kRar4FileLarge) != 0;
      const size_t nameOffset = large ? kRar4LargeFileHeaderSize : kRar4FileHeaderSize;
      const uint16_t nameSize = le::get16(&hdr[kRar4NameSize]);
      if (nameOffset + nameSize > hdr.size()) {
        out.damaged = true;
        break;
      }
      const unsigned char* nameField = hdr.data() + nameOffset;
      if (type == kRar4File) {
        Piece p;
        p.name = normalizeEntryName((flags & kRar4FileUnicodeName) != 0
                                   ? decodeRar4UnicodeName(nameField, nameSize)
                                   : std::string(reinterpret_cast<const char*>(nameField), nameSize));
        p.splitBefore = (flags & kRar4FileSplitBefore) != 0;
        p.splitAfter = (flags & kRar4FileSplitAfter) != 0;
        p.encrypted = (flags & kRar4FileEncrypted) != 0;
        p.directory = (flags & kRar4FileDirectory) == kRar4FileDirectory;
        p.flags = flags & kRar4FileLowFlags;
        p.packSize = dataSize;
        p.unpSize = le::get32(&hdr[kRar4UnpSize]);
        if (large) p.unpSize |= static_cast<uint64_t>(le::get32(&hdr[kRar4HighUnpSize])) << 32;
        p.hostOs = hdr[kRar4HostOs];
        p.crcPresent = true;
        p.crc = le::get32(&hdr[kRar4FileCrc]);
        p.dosTime = le::get32(&hdr[kRar4FileTime]);
        p.unpVer = hdr[kRar4UnpVer];
        p.method = hdr[kRar4Method];
        p.attr = le::get32(&hdr[kRar4FileAttr]);
        // Windows hosts mark folders by attribute; libarchive goes by that.
        if ((p.hostOs == RAR_HOST_MSDOS || p.hostOs == RAR_HOST_WIN32) && (p.attr & kDosAttrDirectory) != 0)
          p.directory = true;
        if (p.directory) p.flags |= RAR_HDR_DIRECTORY;
        out.pieces.push_back(std::move(p));
      } else if (nameSize == 3 && std::memcmp(nameField, "CMT", 3) == 0 && !out.comment.present) {
        out.comment.present = true;
        const uint8_t method = hdr[kRar4Method];
        if (method == kRar4MethodStore && dataSize <= kCommentLimit && (flags & kRar4FileEncrypted) == 0) {
          std::vector<unsigned char> text(dataSize);
          ssize_t n = in.read(pos + hdr.size(), text.data(), text.size());
          if (n == static_cast<ssize_t>(text.size())) {
            out.comment.readable = true;
            out.comment.text.assign(text.begin(), text.end());
            out.comment.crcOk = crc32Of(text.data(), text.size()) == le::get32(&hdr[kRar4FileCrc]);
          }
        }
      }
    } else if (type == kRar4End) {
      out.more = (flags & kRar4EndNextVolume) != 0 ? MoreVolumes::Yes : MoreVolumes::No;
      const size_t numberAt = kRar4BaseHeaderSize + ((flags & kRar4EndDataCrc) != 0 ? kRar4EndDataCrcSize : 0);
      if ((flags & kRar4EndVolumeNumber) != 0 && hdr.size() >= numberAt + kRar4EndVolumeNumberSize)
        endVolumeNumber = le::get16(&hdr[numberAt]);
      break;
    }
    pos = next;
  }
  if (readError) return ParseResult::ReadError;
  if (truncated) out.damaged = true;
  out.laterVolume = out.isVolume && !firstVolumeFlag &&
                    ((!out.pieces.empty() && out.pieces.front().splitBefore) || endVolumeNumber > 0);
  return ParseResult::Ok;
}

// ---------------------------------------------------------------- RAR 5

class VintCursor {
 public:
  // A forward-only view of a header held in memory. Each read checks the remaining bytes and
  // returns false instead of running past the end, so the parser can chain reads with || and treat
  // any failure as damage. The bytes are not copied and must outlive the cursor.
  VintCursor(const unsigned char* p, size_t size) : p_(p), size_(size) {}
  bool vint(uint64_t& v) {
    // Seven bits per byte, lowest group first, with the top bit set while more follow: 0x96 0x01
    // gives 0x16 + (1 << 7) = 150. At most ten bytes are consumed, and a number still unfinished
    // then, or at the end of the data, fails.
    v = 0;
    for (int shift = 0; shift < 70 && pos_ < size_; shift += 7) {
      const unsigned char b = p_[pos_++];
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }
  bool u32(uint32_t& v) {
    if (pos_ + 4 > size_) return false;
    v = le::get32(p_ + pos_);
    pos_ += 4;
    return true;
  }
  bool bytes(size_t n, const unsigned char*& out) {
    // The second test catches a length so large that pos_ + n wraps around and would pass the
    // first.
    if (pos_ + n > size_ || pos_ + n < pos_) return false;
    out = p_ + pos_;
    pos_ += n;
    return true;
  }
  size_t pos() const { return pos_; }

 private:
  const unsigned char* p_;
  size_t size_;
  size_t pos_ = 0;
};

enum : uint64_t {
  kRar5Main = 1,
  kRar5File = 2,
  kRar5Service = 3,
  kRar5Crypt = 4,
  kRar5End = 5,
};

// Every RAR 5 header starts with its CR-32, then its size as a variable
// length number of at most three bytes.
constexpr size_t kRar5HeadCrcSize = 4;
// The most bytes needed before the header's full length is known: 4 for the checksum and up to 3
// for the size.
constexpr size_t kRar5HeadStart = kRar5HeadCrcSize + 3;

// RAR 5 header flags (every header).
constexpr uint64_t kRar5HasExtra = 0x0001;
constexpr uint64_t kRar5HasData = 0x0002;
constexpr uint64_t kRar5SplitBefore = 0x0008;
constexpr uint64_t kRar5SplitAfter = 0x0010;
// Main header: archive flags.
constexpr uint64_t kRar5ArchiveVolume = 0x0001;
// The main header holds the volume's number in its set (absent on the
// first volume, 1 on the second, ...).
constexpr uint64_t kRar5ArchiveVolumeNumber = 0x0002;
// File header: file flags.
constexpr uint64_t kRar5FileDirectory = 0x0001;
constexpr uint64_t kRar5FileHasTime = 0x0002;
constexpr uint64_t kRar5FileHasCrc = 0x0004;
constexpr uint64_t kRar5FileSizeUnknown = 0x0008;
// File header: compression information.
constexpr uint64_t kRar5SolidBit = 0x0040;
constexpr unsigned kRar5MethodShift = 7;
constexpr uint64_t kRar5MethodMask = 0x07;
constexpr uint32_t kRar5MethodBase = 0x30;  // the RAR 4 method number of "store"
// Extra record types of file and service headers.
constexpr uint64_t kRar5ExtraEncryption = 0x01;
constexpr uint64_t kRar5ExtraHash = 0x02;
constexpr uint64_t kRar5ExtraTime = 0x03;
constexpr uint64_t kRar5ExtraVersion = 0x04;
constexpr uint64_t kRar5ExtraRedirection = 0x05;
constexpr uint64_t kRar5ExtraOwner = 0x06;
// Hash record: BLAKE2sp, 32 bytes.
constexpr uint64_t kRar5HashBlake2 = 0x00;
constexpr size_t kRar5Blake2Size = 32;
// Time record flags: Unix time (32-bit seconds) instead of Windows FILETIME
// (64-bit), which stamps follow, and nanoseconds after the Unix stamps.
constexpr uint64_t kRar5TimeUnix = 0x01;
constexpr uint64_t kRar5TimeMtime = 0x02;
constexpr uint64_t kRar5TimeCtime = 0x04;
constexpr uint64_t kRar5TimeAtime = 0x08;
constexpr uint64_t kRar5TimeUnixNs = 0x10;
// Owner record flags.
constexpr uint64_t kRar5OwnerUserName = 0x01;
constexpr uint64_t kRar5OwnerGroupName = 0x02;
constexpr uint64_t kRar5OwnerUserId = 0x04;
constexpr uint64_t kRar5OwnerGroupId = 0x08;
// End of archive flags.
constexpr uint64_t kRar5EndNotLast = 0x0001;
// File header: host systems (RAR 4 numbers them otherwise).
constexpr uint64_t kRar5HostWindows = 0;
constexpr uint64_t kRar5HostUnix = 1;

// What the extra area of a file or service header says that concerns us.
struct ExtraRecords {
  bool encrypted = false;
  std::string nameSuffix;  // ";N" for each file version record
};

enum class ExtraResult { Ok, Damaged, EndOfArchive };

// Walks the extra area's records: size, type, body. Every record the format
// defines is read field by field (a field that does not fit its record is
// damage); unknown types are skipped by their size, as the format says.
// An owner name longer than what is left of the volume is the one case a
// current reader takes for the end of the archive (it reads on past the
// header and finds nothing): so do we, and the header's entry is not one.
// volumeLeft is how many bytes of the volume start at the area.
ExtraResult readExtraRecords(const unsigned char* area, size_t size, uint64_t volumeLeft, ExtraRecords& out) {
  VintCursor extra(area, size);
  while (extra.pos() < size) {
    uint64_t recordSize = 0, recordType = 0;
    if (!extra.vint(recordSize)) return ExtraResult::Damaged;
    const size_t bodyStart = extra.pos();
    if (recordSize == 0 || recordSize > size - bodyStart) return ExtraResult::Damaged;
    const unsigned char* record = nullptr;
    extra.bytes(static_cast<size_t>(recordSize), record);
    VintCursor body(record, static_cast<size_t>(recordSize));
    if (!body.vint(recordType)) return ExtraResult::Damaged;
    const unsigned char* skipped = nullptr;
    switch (recordType) {
      case kRar5ExtraEncryption:
        out.encrypted = true;
        break;
      case kRar5ExtraHash: {
        uint64_t hashType = 0;
        if (!body.vint(hashType)) return ExtraResult::Damaged;
        if (hashType == kRar5HashBlake2 && !body.bytes(kRar5Blake2Size, skipped)) return ExtraResult::Damaged;
        break;
      }
      case kRar5ExtraTime: {
        uint64_t timeFlags = 0;
        if (!body.vint(timeFlags)) return ExtraResult::Damaged;
        const bool unixTime = (timeFlags & kRar5TimeUnix) != 0;
        size_t stamps = 0;
        for (uint64_t bit : {kRar5TimeMtime, kRar5TimeCtime, kRar5TimeAtime}) stamps += (timeFlags & bit) != 0 ? 1 : 0;
        const size_t stampBytes = unixTime ? 4 : 8;
        const size_t nanosecondBytes = unixTime && (timeFlags & kRar5TimeUnixNs) != 0 ? 4 : 0;
        if (!body.bytes(stamps * (stampBytes + nanosecondBytes), skipped))
          return ExtraResult::Damaged;
        break;
      }
      case kRar5ExtraVersion: {
        uint64_t versionFlags = 0, version = 0;
        if (!body.vint(versionFlags) || !body.vint(version)) return ExtraResult::Damaged;
        out.nameSuffix += ";" + std::to_string(version);
        break;
      }
      case kRar5ExtraRedirection: {
        uint64_t redirType = 0, redirFlags = 0, targetLen = 0;
        if (!body.vint(redirType) || !body.vint(redirFlags) || !body.vint(targetLen) ||
            !body.bytes(static_cast<size_t>(targetLen), skipped))
          return ExtraResult::Damaged;
        break;
      }
      case kRar5ExtraOwner: {
        uint64_t ownerFlags = 0;
        if (!body.vint(ownerFlags)) return ExtraResult::Damaged;
        for (uint64_t bit : {kRar5OwnerUserName, kRar5OwnerGroupName}) {
          if ((ownerFlags & bit) == 0) continue;
          uint64_t nameLen = 0;
          if (!body.vint(nameLen)) return ExtraResult::Damaged;
          if (nameLen > recordSize - body.pos()) {
            const uint64_t nameAt = bodyStart + body.pos();
            return nameAt > volumeLeft || nameLen > volumeLeft - nameAt ? ExtraResult::EndOfArchive
                                                                        : ExtraResult::Damaged;
          }
          body.bytes(static_cast<size_t>(nameLen), skipped);
        }
        uint64_t id = 0;
        if ((ownerFlags & kRar5OwnerUserId) != 0 && !body.vint(id)) return ExtraResult::Damaged;
        if ((ownerFlags & kRar5OwnerGroupId) != 0 && !body.vint(id)) return ExtraResult::Damaged;
        break;
      }
      default:
        // Service data and types of later versions: the size says where
        // the next record starts.
        break;
    }
  }
  return ExtraResult::Ok;
}

ParseResult parseRar5(Reader& in, uint64_t offset, VolumeInfo& out) {
  out.newNumbering = true;
  uint64_t pos = offset + sizeof kRar5Signature;
  std::vector<unsigned char> hdr;
  bool sawMain = false;
  for (;;) {
    unsigned char start[kRar5HeadStart];
    ssize_t n = in.read(pos, start, sizeof start);
    if (n < 0) return ParseResult::ReadError;
    if (n == 0) break;
    if (n < static_cast<ssize_t>(kRar5HeadCrcSize + 1)) {
      out.damaged = true;
      break;
    }
    VintCursor sizeCursor(start + kRar5HeadCrcSize, static_cast<size_t>(n) - kRar5HeadCrcSize);
    uint64_t headerSize = 0;
    if (!sizeCursor.vint(headerSize) || headerSize == 0 || headerSize > kRar5HeaderLimit) {
      out.damaged = true;
      break;
    }
    const size_t sizeLen = sizeCursor.pos();
    const size_t total = kRar5HeadCrcSize + sizeLen + static_cast<size_t>(headerSize);
    if (total > in.size() - pos) {
      out.damaged = true;
      break;
    }
    hdr.resize(total);
    n = in.read(pos, hdr.data(), total);
    if (n < 0) return ParseResult::ReadError;
    if (static_cast<size_t>(n) < total) {
      out.damaged = true;
      break;
    }
    if (crc32Of(hdr.data() + kRar5HeadCrcSize, total - kRar5HeadCrcSize) != le::get32(hdr.data())) {
      out.damaged = true;
      break;
    }
    VintCursor c(hdr.data() + kRar5HeadCrcSize + sizeLen, static_cast<size_t>(headerSize));
    uint64_t type = 0, headFlags = 0, extraSize = 0, dataSize = 0;
    if (!c.vint(type) || !c.vint(headFlags) || ((headFlags & kRar5HasExtra) && !c.vint(extraSize)) ||
        ((headFlags & kRar5HasData) && !c.vint(dataSize)) || extraSize > headerSize) {
      out.damaged = true;
      break;
    }
    uint64_t next = 0;
    if (!nextBlockAt(pos, total, dataSize, in.size(), next)) {
      out.damaged = true;
      break;
    }
    const uint64_t dataStart = pos + total;
    if (type == kRar5Main) {
      uint64_t archiveFlags = 0;
      if (!c.vint(archiveFlags)) {
        out.damaged = true;
        break;
      }
      out.isVolume = (archiveFlags & kRar5ArchiveVolume) != 0;
      uint64_t volumeNumber = 0;
      if ((archiveFlags & kRar5ArchiveVolumeNumber) != 0 && !c.vint(volumeNumber)) {
        out.damaged = true;
        break;
      }
      out.laterVolume = out.isVolume && volumeNumber > 0;
      sawMain = true;
    } else if (type == kRar5File || type == kRar5Service) {
      uint64_t fileFlags = 0, unpSize = 0, attributes = 0, compression = 0, host = 0, nameLen = 0;
      uint32_t mtime = 0, crc = 0;
      const unsigned char* name = nullptr;
      if (!c.vint(fileFlags) || !c.vint(unpSize) || !c.vint(attributes) ||
          ((fileFlags & kRar5FileHasTime) && !c.u32(mtime)) || ((fileFlags & kRar5FileHasCrc) && !c.u32(crc)) ||
          !c.vint(compression) || !c.vint(host) || !c.vint(nameLen) ||
          !c.bytes(static_cast<size_t>(nameLen), name)) {
        out.damaged = true;
        break;
      }
      const size_t extraStart = static_cast<size_t>(headerSize - extraSize);
      const size_t extraOffset = kRar5HeadCrcSize + sizeLen + extraStart;
      ExtraRecords records;
      const ExtraResult walked = readExtraRecords(hdr.data() + extraOffset, static_cast<size_t>(extraSize),
                                                  in.size() - pos - extraOffset, records);
      if (walked == ExtraResult::EndOfArchive) break;
      if (walked == ExtraResult::Damaged) {
        out.damaged = true;
        break;
      }
      const bool encrypted = records.encrypted;
      const uint64_t method = (compression >> kRar5MethodShift) & kRar5MethodMask;
      if (type == kRar5File) {
        Piece p;
        p.name = normalizeEntryName(std::string(reinterpret_cast<const char*>(name), nameLen)) + records.nameSuffix;
        p.splitBefore = (headFlags & kRar5SplitBefore) != 0;
        p.splitAfter = (headFlags & kRar5SplitAfter) != 0;
        p.directory = (fileFlags & kRar5FileDirectory) != 0;
        p.encrypted = encrypted;
        auto bit = [](bool on, uint32_t value) { return on ? value : 0u; };
        p.flags = bit(p.splitBefore, RAR_HDR_SPLIT_BEFORE) | bit(p.splitAfter, RAR_HDR_SPLIT_AFTER) |
                  bit(encrypted, RAR_HDR_PASSWORD) | bit((compression & kRar5SolidBit) != 0, RAR_HDR_SOLID) |
                  bit(p.directory, RAR_HDR_DIRECTORY);
        p.packSize = dataSize;
        p.unpSize = unpSize;
        p.sizeKnown = (fileFlags & kRar5FileSizeUnknown) == 0;
        p.hostOs = host == kRar5HostWindows ? uint32_t{RAR_HOST_WIN32}
                 : host == kRar5HostUnix  ? uint32_t{RAR_HOST_UNIX}
                                          : static_cast<uint32_t>(host);
        p.crcPresent = (fileFlags & kRar5FileHasCrc) != 0;
        p.crc = crc;
        p.dosTime = (fileFlags & kRar5FileHasTime) ? dosTimeFromUnix(mtime) : 0;
        p.unpVer = 50;
        p.method = kRar5MethodBase + static_cast<uint32_t>(method);
        p.attr = static_cast<uint32_t>(attributes);
        out.pieces.push_back(std::move(p));
      } else if (nameLen == 3 && std::memcmp(name, "CMT", 3) == 0 && !out.comment.present) {
        out.comment.present = true;
        if (method == 0 && !encrypted && dataSize <= kCommentLimit) {
          std::vector<unsigned char> text(dataSize);
          ssize_t got = in.read(dataStart, text.data(), text.size());
          if (got == static_cast<ssize_t>(text.size())) {
            out.comment.readable = true;
            out.comment.text.assign(text.begin(), text.end());
            if (fileFlags & kRar5FileHasCrc) out.comment.crcOk = crc32Of(text.data(), text.size()) == crc;
          }
        }
      }
    } else if (type == kRar5Crypt) {
      out.headersEncrypted = true;
      break;
    } else if (type == kRar5End) {
      uint64_t endFlags = 0;
      c.vint(endFlags);
      out.more = (endFlags & kRar5EndNotLast) != 0 ? MoreVolumes::Yes : MoreVolumes::No;
      break;
    }
    pos = next;
  }
  if (!sawMain && !out.headersEncrypted) return ParseResult::Truncated;
  return ParseResult::Ok;
}

}  // namespace

// Gives names one form, so "dir\sub\" becomes "dir/sub", while a lone "/" is kept. Both parsers
// apply it, and mergePieces relies on that when it compares names across volumes.
std::string normalizeEntryName(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

ParseResult parseVolume(files::NativeHandle file, VolumeInfo& out) {
  out = VolumeInfo{};
  Reader in(file);
  if (!in.measure()) return ParseResult::ReadError;
  uint64_t offset = 0;
  Format format = Format::Unknown;
  if (!findSignature(in, format, offset)) return ParseResult::ReadError;
  out.format = format;
  switch (format) {
    case Format::Rar4:
      return parseRar4(in, offset, out);
    case Format::Rar5:
      return parseRar5(in, offset, out);
    case Format::Unknown:
      break;
  }
  return ParseResult::NotRar;
}

// Joins pieces into entries; volumes must be given in set order, with nullptr for one that could
// not be read. A file split as 100, 100 and 40 packed bytes ends up as one entry with packTotal
// 240, complete once the third piece arrives.
void mergePieces(const std::vector<const VolumeInfo*>& volumes, std::vector<EntryInfo>& out) {
  out.clear();
  // Declared outside the loop over volumes because a split file continues in the next one.
  bool open = false;  // the last entry still expects a continuation piece
  for (const VolumeInfo* volume : volumes) {
    if (volume == nullptr) {
      // A volume we could not read: whatever was split into it stays
      // incomplete.
      open = false;
      continue;
    }
    for (const Piece& piece : volume->pieces) {
      // A continuation is joined only if the previous entry is still open and has the same name.
      // Otherwise, as when the set starts in the middle of a file, it begins an entry of its own
      // whose first.splitBefore shows that the start is absent.
      if (piece.splitBefore && open && !out.empty() && out.back().first.name == piece.name) {
        EntryInfo& e = out.back();
        e.packTotal += piece.packSize;
        e.encrypted = e.encrypted || piece.encrypted;
        e.complete = !piece.splitAfter;
        // Only the checksum of the final piece counts for the entry. While more pieces are
        // expected, crc holds the latest piece's value but crcKnown stays false.
        e.crcKnown = e.complete && piece.crcPresent;
        e.crc = piece.crc;
        open = piece.splitAfter;
        continue;
      }
      EntryInfo e;
      e.format = volume->format;
      e.first = piece;
      e.packTotal = piece.packSize;
      e.encrypted = piece.encrypted;
      e.complete = !piece.splitAfter;
      e.crcKnown = e.complete && piece.crcPresent;
      e.crc = piece.crc;
      out.push_back(std::move(e));
      open = piece.splitAfter;
    }
  }
}

// Packs local time into the MS-DOS format, so the result depends on the process's time zone.
// 2024-03-05 14:30:20 becomes 44, 3, 5, 14, 30 and 10 in their bit fields, or 0x586573CA. Seconds
// are stored in steps of two, so an odd second is rounded down.
uint32_t dosTimeFromUnix(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // tm_year counts from 1900 and DOS dates begin in 1980. Earlier or unconvertible times give 0,
  // the same value parseRar5 uses for an entry without a time.
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) return 0;
  return (static_cast<uint32_t>(tm.tm_year - 80) << 25) | (static_cast<uint32_t>(tm.tm_mon + 1) << 21) |
         (static_cast<uint32_t>(tm.tm_mday) << 16) | (static_cast<uint32_t>(tm.tm_hour) << 11) |
         (static_cast<uint32_t>(tm.tm_min) << 5) | (static_cast<uint32_t>(tm.tm_sec / 2));
}

}  // namespace unrar
