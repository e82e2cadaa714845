// Our own walk over the block headers of one RAR volume.
//
// libarchive decodes the data, but it does not tell us everything we need:
// the CRC of stored RAR 4 entries (it never checks them), whether a volume
// says more volumes follow, the archive comment, and (for RAR 5) whether an
// entry is encrypted. This reader only looks at headers and skips the data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_system.h"

namespace unrar {

enum class Format { Unknown, Rar4, Rar5 };

// Piece::method of data kept as it is (RAR 4's number; RAR 5's methods are
// given the same numbers).
constexpr uint32_t kMethodStored = 0x30;

// One file header as found in one volume. A file split over volumes has one
// piece per volume; see mergePieces().
struct Piece {
  std::string name;  // '/'-separated
  uint32_t flags = 0;  // RAR_HDR_* bits for the header record
  bool splitBefore = false;
  bool splitAfter = false;
  bool directory = false;
  bool encrypted = false;
  uint64_t packSize = 0;
  uint64_t unpSize = 0;
  bool sizeKnown = true;  // RAR 5 may leave unpSize open (streamed data)
  uint32_t hostOs = 0;  // RAR 4 numbering (RAR 5 Windows/Unix mapped to 2/3)
  bool crcPresent = false;
  uint32_t crc = 0;
  uint32_t dosTime = 0;
  uint32_t unpVer = 0;
  uint32_t method = 0;
  uint32_t attr = 0;
};

struct Comment {
  bool present = false;
  bool readable = false;  // false: compressed or otherwise not understood
  bool crcOk = true;
  std::string text;
};

enum class MoreVolumes { Unknown, Yes, No };

struct VolumeInfo {
  Format format = Format::Unknown;
  bool isVolume = false;      // member of a multi-volume set
  // A volume of a set that says it is not the set's first: a set is read
  // from its first volume, and this one alone holds only its tail.
  bool laterVolume = false;
  bool newNumbering = false;  // RAR 4 ".partN.rar" naming flag
  bool headersEncrypted = false;
  bool damaged = false;  // the walk stopped at a bad or truncated header
  MoreVolumes more = MoreVolumes::Unknown;
  std::vector<Piece> pieces;
  Comment comment;
};

enum class ParseResult { Ok, NotRar, Truncated, ReadError };

// Reads the headers of the volume open on fd. Data areas are skipped, so
// this is cheap even for big volumes.
ParseResult parseVolume(files::NativeHandle file, VolumeInfo& out);

// An entry as libarchive returns it: the pieces of a split file joined.
struct EntryInfo {
  Format format = Format::Unknown;
  Piece first;              // header fields of the first piece
  uint64_t packTotal = 0;   // all pieces seen
  bool complete = false;    // the last piece (no "split after") was seen
  bool crcKnown = false;    // crc holds the whole entry's CRC
  uint32_t crc = 0;
  bool encrypted = false;
};

// Joins the pieces of consecutive volumes into entries, in archive order.
void mergePieces(const std::vector<const VolumeInfo*>& volumes,
                 std::vector<EntryInfo>& out);

uint32_t dosTimeFromUnix(int64_t seconds);

// An entry name as both readers hand it on: '/' between folders, whichever
// separator the archive used, and no '/' at the end.
std::string normalizeEntryName(std::string name);

}  // namespace unrar
