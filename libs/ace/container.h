// The ACE container: volumes, main and file headers, and an entry's packed
// data followed across volumes (and decrypted) as one stream.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ace/bit_reader.h"
#include "ace/blowfish.h"
#include "ace/unacev2.h"
#include "common/file_system.h"

namespace ace {

enum : uint16_t {
  kFlagAddSize = 0x0001,
  kFlagComment = 0x0002,
  kFlag64Bit = 0x0004,
  kMainMultiVolume = ACE_ARCHIVE_MULTIVOLUME,
  kMainAdvert = 0x1000,
  kMainSolid = ACE_ARCHIVE_SOLID,
  kFileNtSecurity = 0x0400,
  kFileContinuesPrevious = 0x1000,
  kFileContinuesNext = 0x2000,
  kFilePassword = 0x4000,
};

struct MainHeader {
  uint16_t flags = 0;
  uint8_t versionExtract = 0;
  uint8_t versionCreated = 0;
  uint8_t host = 0;
  uint8_t volumeNumber = 0;
  uint32_t timeCreated = 0;
};

struct FileHeader {
  uint16_t flags = 0;
  uint64_t packedSize = 0;  // this piece
  uint64_t size = 0;        // the whole file
  uint32_t time = 0;
  uint32_t attributes = 0;  // low 16 bits
  uint32_t crc = 0;
  uint8_t method = 0;
  uint8_t dictionaryBits = 0;
  std::string rawName;      // up to the first NUL
  bool hasNul = false;      // the stored name went on after a NUL byte
                            // (such an entry is refused)
  uint64_t dataOffset = 0;  // of this piece in its volume
  bool isDirectory() const { return (attributes & ACE_ATTRIBUTE_DIRECTORY) != 0; }
};

// One open volume file.
class Volume {
 public:
  ~Volume();
  // Opens path; false when it cannot be opened.
  bool open(const std::string& path);
  const std::string& path() const { return path_; }
  uint64_t size() const { return size_; }
  // Reads exactly size bytes at offset, or throws Failure (read error).
  void readAt(uint64_t offset, void* buffer, size_t size) const;
  // Up to size bytes at offset; the count read.
  size_t readSome(uint64_t offset, void* buffer, size_t size) const;

 private:
  files::File file_;
  uint64_t size_ = 0;
  std::string path_;
};

// The path volume `index` of the set whose first volume (or any volume)
// is firstPath has (0: NAME.ACE, 1: NAME.C00, 2: NAME.C01, ...; the
// letters' case follows firstPath's extension).
std::string volumeName(const std::string& firstPath, unsigned index);
// That volume's path as found without regard to letter case; empty when
// there is none.
std::string findVolume(const std::string& firstPath, unsigned index);
// Whether a volume of the set after `index` is there.
bool laterVolumeExists(const std::string& firstPath, unsigned index);

// The archive record of the interface for a volume's main header.
void describeArchive(const MainHeader& main, const char* path, AceArchiveData& out);

// Reads the main header at the start of a volume; throws Failure.
MainHeader readMainHeader(const Volume& volume, uint64_t& next);

// Reads the header at offset `at`. Returns nothing at the end of the volume;
// skips recovery and unknown headers; throws Failure on a broken header.
std::optional<FileHeader> readFileHeader(const Volume& volume, uint64_t& at);

// Walks the entries of a volume set in order, following a file across
// volumes.
class ArchiveReader {
 public:
  // Asked before each next volume is opened: true to go on.
  using NextVolumeQuestion = std::function<bool(unsigned volumeIndex)>;
  // Told each time a volume was opened.
  using VolumeOpened = std::function<void(const Volume&, const MainHeader&)>;

  ArchiveReader(std::string firstPath, NextVolumeQuestion ask, VolumeOpened opened);
  // Opens the first volume; throws Failure. A later volume given as the
  // first (NAME.C00) opens the set at its first volume, NAME.ACE; when that
  // is missing, the volume given is reported opened and the failure is
  // ACE_ERROR_OPEN_ARCHIVE, missingVolume() naming the first.
  void open();
  const MainHeader& main() const { return main_; }
  const Volume& volume() const { return *volume_; }

  // The next entry's first piece, or nothing at the end of the set.
  std::optional<FileHeader> next();
  // The current entry's packed bytes over all its pieces, decrypted with
  // the password when the entry is encrypted.
  std::unique_ptr<ByteSource> entryData(const std::string* password);
  // Moves past whatever is left of the current entry (its later pieces).
  void finishEntry();
  // The current entry's last piece (its CRC is the whole file's).
  const FileHeader& lastPiece() const { return piece_; }
  // The path of the volume that could not be opened, after such a failure.
  const std::string& missingVolume() const { return missingVolume_; }

  // For the entry's data stream.
  uint64_t pieceLeft() const;
  bool pieceContinues() const;
  void readPiece(unsigned char* buffer, size_t size);
  // Opens the next volume and moves to the entry's next piece there.
  void continueEntry();

 private:
  void nextVolume();
  // Opens the set's first volume in place of the later one given; false
  // when it is not there, or is not the first of a set.
  bool openFirstVolume();

  std::string firstPath_;
  NextVolumeQuestion ask_;
  VolumeOpened opened_;
  std::unique_ptr<Volume> volume_;
  MainHeader main_;
  unsigned volumeIndex_ = 0;  // VOLUME_NUM of the current volume
  uint64_t at_ = 0;          // next header offset in the current volume
  FileHeader piece_;         // the piece being read
  uint64_t pieceRead_ = 0;   // bytes of it consumed
  bool inEntry_ = false;
  std::string missingVolume_;
};

}  // namespace ace
