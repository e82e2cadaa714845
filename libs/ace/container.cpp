#include "ace/container.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ace/ace_error.h"
#include "ace/crc.h"
#include "ace/unacev2.h"
#include "ace/volume_names.h"
#include "common/little_endian.h"
#include "common/file_system.h"

namespace ace {

namespace {

constexpr char kSignature[] = "**ACE**";
constexpr size_t kSignatureLength = 7;
constexpr size_t kSignatureOffset = 3;      // in the main header body
constexpr size_t kHeaderPrefix = 4;         // CRC and size
constexpr size_t kMainFixedBody = 26;
constexpr size_t kFileFixedBody = 31;       // with 32-bit sizes
constexpr size_t kWideSizesExtra = 8;
constexpr uint8_t kTypeMain = 0;
constexpr uint8_t kTypeFile = 1;
constexpr uint8_t kTypeFile64 = 3;
constexpr uint8_t kHighestVersion = 20;
constexpr unsigned kDictionaryBitsBase = 10;
// How far into a self-extracting archive the main header is looked for,
// and how many signatures there are tried (each costs a header's CRC: a
// file full of signatures must not make the search slow).
constexpr size_t kPrefixSearch = size_t{512} << 10;
constexpr int kMaximumCandidates = 64;
// Later volumes are named after the first: NAME.C00, NAME.C01, ...
// VOLUME_NUM is one byte: no set has more volumes.
constexpr unsigned kHighestVolumeIndex = 255;

struct RawHeader {
  std::vector<unsigned char> body;
  uint64_t end = 0;  // offset after the header
};

// Reads the header at `at` and checks its CRC. Nothing at the end of the
// volume.
std::optional<RawHeader> readRawHeader(const Volume& volume, uint64_t at) {
  if (at == volume.size()) return std::nullopt;
  if (volume.size() - at < kHeaderPrefix) throw Failure{ACE_ERROR_READ_ARCHIVE};
  unsigned char prefix[kHeaderPrefix];
  volume.readAt(at, prefix, sizeof prefix);
  const uint16_t crc = le::get16(prefix);
  const uint16_t size = le::get16(prefix + 2);
  if (size < 3) throw Failure{ACE_ERROR_BROKEN_ARCHIVE};
  if (volume.size() - at - kHeaderPrefix < size) throw Failure{ACE_ERROR_READ_ARCHIVE};
  RawHeader h;
  h.body.resize(size);
  volume.readAt(at + kHeaderPrefix, h.body.data(), size);
  if (headerCrc(h.body.data(), size) != crc) throw Failure{ACE_ERROR_BROKEN_ARCHIVE};
  h.end = at + kHeaderPrefix + size;
  return h;
}

MainHeader parseMain(const std::vector<unsigned char>& b) {
  if (b.size() < kMainFixedBody || b[0] != kTypeMain ||
      std::memcmp(b.data() + kSignatureOffset, kSignature, kSignatureLength) != 0) {
    throw Failure{ACE_ERROR_NOT_ACE};
  }
  MainHeader m;
  m.flags = le::get16(b.data() + 1);
  m.versionExtract = b[10];
  m.versionCreated = b[11];
  m.host = b[12];
  m.volumeNumber = b[13];
  m.timeCreated = le::get32(b.data() + 14);
  if ((m.flags & kFlagAddSize) != 0) throw Failure{ACE_ERROR_BROKEN_ARCHIVE};
  if (m.versionExtract > kHighestVersion) throw Failure{ACE_ERROR_VERSION};
  return m;
}

// Offset of a main header inside a self-extracting prefix, if any.
std::optional<uint64_t> searchMainHeader(const Volume& volume) {
  std::vector<unsigned char> head(static_cast<size_t>(std::min<uint64_t>(volume.size(), kPrefixSearch)));
  volume.readAt(0, head.data(), head.size());
  int candidates = 0;
  for (size_t hit = kHeaderPrefix + kSignatureOffset; hit + kSignatureLength <= head.size(); ++hit) {
    if (std::memcmp(head.data() + hit, kSignature, kSignatureLength) != 0) continue;
    if (++candidates > kMaximumCandidates) break;
    const uint64_t start = hit - kHeaderPrefix - kSignatureOffset;
    try {
      auto raw = readRawHeader(volume, start);
      if (raw && raw->body[0] == kTypeMain) return start;
    } catch (const Failure&) {
    }
  }
  return std::nullopt;
}

// A volume set's names: the first volume's folder and file name without
// its extension, and the letter case of that extension (NAME.ACE is
// followed by NAME.C00, name.ace by name.c00).
struct SetNames {
  std::string prefix;  // the folder with its closing slash, or nothing
  std::string folder;  // the folder to list ("." for a bare file name)
  std::string stem;    // file name without the extension
  bool upperCase = false;

  explicit SetNames(const std::string& firstPath) {
    const size_t slash = files::lastSeparator(firstPath);
    prefix = slash == std::string::npos ? std::string() : firstPath.substr(0, slash + 1);
    folder = prefix.empty() ? "." : prefix;
    const std::string file = firstPath.substr(prefix.size());
    stem = volumeStem(file);
    upperCase = upperCaseExtension(file);
  }

  // The file name of volume `index` (0 for NAME.ACE, 1 for .C00, 2 for
  // .C01, ...).
  std::string fileName(unsigned index) const { return stem + volumeExtension(index, upperCase); }

  std::string path(const std::string& name) const { return prefix + name; }

  // The volume index a file name has in this set (NAME.C00 is 1), or 0
  // when it is not one of the set's volume names.
  unsigned indexOf(const char* name) const {
    const size_t length = std::strlen(name);
    if (length < stem.size() + 4 || ::strncasecmp(name, stem.c_str(), stem.size()) != 0) return 0;
    const char* rest = name + stem.size();
    if (rest[0] != '.' || std::tolower(static_cast<unsigned char>(rest[1])) != kVolumeLetterLower) return 0;
    unsigned number = 0;
    for (const char* d = rest + 2; *d != '\0'; ++d) {
      if (!std::isdigit(static_cast<unsigned char>(*d)) || number > kHighestVolumeIndex) return 0;
      number = number * 10 + static_cast<unsigned>(*d - '0');
    }
    return number + 1;
  }
};

}  // namespace

Volume::~Volume() = default;

bool Volume::open(const std::string& path) {
  uint64_t size = 0;
  files::File file = files::openRegularFile(path, &size);
  if (!file.isOpen()) return false;
  file_ = std::move(file);
  size_ = size;
  path_ = path;
  return true;
}

size_t Volume::readSome(uint64_t offset, void* buffer, size_t size) const {
  const int64_t got = files::readAt(file_, offset, buffer, size);
  return got < 0 ? 0 : static_cast<size_t>(got);
}

void Volume::readAt(uint64_t offset, void* buffer, size_t size) const {
  if (readSome(offset, buffer, size) != size) throw Failure{ACE_ERROR_READ_ARCHIVE};
}

std::string volumeName(const std::string& firstPath, unsigned index) {
  const SetNames names(firstPath);
  return names.path(names.fileName(index));
}

std::string findVolume(const std::string& firstPath, unsigned index) {
  const SetNames names(firstPath);
  const std::string wanted = names.fileName(index);
  const std::string exact = names.path(wanted);
  if (files::exists(exact)) return exact;
  std::string found;
  files::forEachName(names.folder, [&](const char* name) {
    if (::strcasecmp(name, wanted.c_str()) != 0) return true;
    found = names.path(name);
    return false;
  });
  return found;
}

bool laterVolumeExists(const std::string& firstPath, unsigned index) {
  const SetNames names(firstPath);
  bool found = false;
  files::forEachName(names.folder, [&](const char* name) {
    found = names.indexOf(name) > index;
    return !found;
  });
  return found;
}

void describeArchive(const MainHeader& main, const char* path, AceArchiveData& out) {
  out = AceArchiveData{};
  out.ArchiveName = path;
  out.Flags = main.flags;
  out.VersionExtract = main.versionExtract;
  out.VersionCreated = main.versionCreated;
  out.Host = main.host;
  out.VolumeNumber = main.volumeNumber;
  out.TimeCreated = main.timeCreated;
}

MainHeader readMainHeader(const Volume& volume, uint64_t& next) {
  uint64_t start = 0;
  unsigned char probe[kHeaderPrefix + kSignatureOffset + kSignatureLength] = {};
  if (volume.readSome(0, probe, sizeof probe) != sizeof probe) throw Failure{ACE_ERROR_NOT_ACE};
  if (std::memcmp(probe + kHeaderPrefix + kSignatureOffset, kSignature, kSignatureLength) != 0) {
    const auto found = searchMainHeader(volume);
    if (!found) throw Failure{ACE_ERROR_NOT_ACE};
    start = *found;
  }
  auto raw = readRawHeader(volume, start);
  if (!raw) throw Failure{ACE_ERROR_NOT_ACE};
  next = raw->end;
  return parseMain(raw->body);
}

std::optional<FileHeader> readFileHeader(const Volume& volume, uint64_t& at) {
  for (;;) {
    auto raw = readRawHeader(volume, at);
    if (!raw) return std::nullopt;
    const auto& b = raw->body;
    const uint8_t type = b[0];
    const uint16_t flags = le::get16(b.data() + 1);
    const bool wide = (flags & kFlag64Bit) != 0;
    if (type == kTypeMain) throw Failure{ACE_ERROR_BROKEN_ARCHIVE};
    if (type == kTypeFile || (type == kTypeFile64 && wide)) {
      if (type == kTypeFile && wide) throw Failure{ACE_ERROR_BROKEN_ARCHIVE};
      const size_t extra = wide ? kWideSizesExtra : 0;
      if (b.size() < kFileFixedBody + extra) throw Failure{ACE_ERROR_BROKEN_ARCHIVE};
      const unsigned char* p = b.data() + 3;
      FileHeader h;
      h.flags = flags;
      h.packedSize = wide ? le::get64(p) : le::get32(p);
      p += wide ? 8 : 4;
      h.size = wide ? le::get64(p) : le::get32(p);
      p += wide ? 8 : 4;
      h.time = le::get32(p);
      h.attributes = le::get32(p + 4) & 0xFFFF;
      h.crc = le::get32(p + 8);
      h.method = p[12];
      h.dictionaryBits = static_cast<uint8_t>((le::get16(p + 14) & 0x0F) + kDictionaryBitsBase);
      const size_t nameSize = le::get16(p + 18);
      const size_t nameAt = kFileFixedBody + extra;
      if (b.size() - nameAt < nameSize) throw Failure{ACE_ERROR_BROKEN_ARCHIVE};
      h.rawName.assign(reinterpret_cast<const char*>(b.data() + nameAt), nameSize);
      if (const size_t nul = h.rawName.find('\0'); nul != std::string::npos) {
        h.rawName.resize(nul);
        h.hasNul = true;
      }
      h.dataOffset = raw->end;
      if (volume.size() - h.dataOffset < h.packedSize) throw Failure{ACE_ERROR_READ_ARCHIVE};
      at = h.dataOffset + h.packedSize;
      return h;
    }
    // Recovery records and anything unknown: skip, with their data.
    uint64_t data = 0;
    if ((flags & kFlagAddSize) != 0) {
      if (b.size() < 3 + (wide ? 8u : 4u)) throw Failure{ACE_ERROR_BROKEN_ARCHIVE};
      data = wide ? le::get64(b.data() + 3) : le::get32(b.data() + 3);
    }
    if (volume.size() - raw->end < data) throw Failure{ACE_ERROR_READ_ARCHIVE};
    at = raw->end + data;
  }
}

// ------------------------------------------------------------------ reader

ArchiveReader::ArchiveReader(std::string firstPath, NextVolumeQuestion ask, VolumeOpened opened)
    : firstPath_(std::move(firstPath)), ask_(std::move(ask)), opened_(std::move(opened)) {}

void ArchiveReader::open() {
  volume_ = std::make_unique<Volume>();
  if (!volume_->open(firstPath_)) throw Failure{ACE_ERROR_OPEN_ARCHIVE};
  main_ = readMainHeader(*volume_, at_);
  volumeIndex_ = main_.volumeNumber;
  // A set given by a later volume (NAME.C00) is read from its first, as
  // every archiver does when that is there: the entries before the given
  // volume are the set's as much as those after it.
  if (main_.volumeNumber != 0 && !openFirstVolume()) {
    // Without its first volume a set cannot be installed: what it holds
    // from the given volume on is not the release. The volume given was
    // opened; the one missing is named.
    if (opened_) opened_(*volume_, main_);
    const std::string first = findVolume(firstPath_, 0);
    missingVolume_ = first.empty() ? volumeName(firstPath_, 0) : first;
    throw Failure{ACE_ERROR_OPEN_ARCHIVE};
  }
  if (opened_) opened_(*volume_, main_);
}

bool ArchiveReader::openFirstVolume() {
  const std::string first = findVolume(firstPath_, 0);
  auto volume = std::make_unique<Volume>();
  if (first.empty() || !volume->open(first)) return false;
  uint64_t at = 0;
  MainHeader main;
  try {
    main = readMainHeader(*volume, at);
  } catch (const Failure&) {
    return false;
  }
  // (A later volume renamed NAME.ACE is found as its own first volume, and
  // refused here by its number.)
  if (main.volumeNumber != 0) return false;
  firstPath_ = first;
  volume_ = std::move(volume);
  main_ = main;
  at_ = at;
  volumeIndex_ = 0;
  return true;
}

void ArchiveReader::nextVolume() {
  const unsigned index = volumeIndex_ + 1;
  const std::string path = findVolume(firstPath_, index);
  if (ask_ && !ask_(index)) throw Failure{ACE_ERROR_OPEN_ARCHIVE};
  auto next = std::make_unique<Volume>();
  if (path.empty() || !next->open(path)) {
    missingVolume_ = path.empty() ? volumeName(firstPath_, index) : path;
    throw Failure{ACE_ERROR_OPEN_ARCHIVE};
  }
  uint64_t at = 0;
  const MainHeader main = readMainHeader(*next, at);
  if (main.volumeNumber != index) throw Failure{ACE_ERROR_BROKEN_ARCHIVE};
  volume_ = std::move(next);
  volumeIndex_ = index;
  at_ = at;
  main_.volumeNumber = main.volumeNumber;
  if (opened_) opened_(*volume_, main);
}

std::optional<FileHeader> ArchiveReader::next() {
  if (inEntry_) finishEntry();
  for (;;) {
    auto h = readFileHeader(*volume_, at_);
    if (!h) {
      if ((main_.flags & kMainMultiVolume) == 0) return std::nullopt;
      const unsigned index = volumeIndex_ + 1;
      if (findVolume(firstPath_, index).empty()) {
        // The volume ends between two entries, and no header says whether
        // the set goes on. When a later volume of the set is there, this
        // one is missing: the set is not complete.
        if (!laterVolumeExists(firstPath_, index)) return std::nullopt;
        missingVolume_ = volumeName(firstPath_, index);
        throw Failure{ACE_ERROR_OPEN_ARCHIVE};
      }
      nextVolume();
      continue;
    }
    // A piece whose beginning is in a volume we did not read cannot be
    // extracted.
    if ((h->flags & kFileContinuesPrevious) != 0) continue;
    piece_ = *h;
    pieceRead_ = 0;
    inEntry_ = true;
    return h;
  }
}

void ArchiveReader::continueEntry() {
  nextVolume();
  auto h = readFileHeader(*volume_, at_);
  if (!h || (h->flags & kFileContinuesPrevious) == 0 || h->rawName != piece_.rawName) {
    throw Failure{ACE_ERROR_BROKEN_ARCHIVE};
  }
  piece_ = *h;
  pieceRead_ = 0;
}

void ArchiveReader::finishEntry() {
  inEntry_ = false;
  while ((piece_.flags & kFileContinuesNext) != 0) continueEntry();
}

namespace {

class EntryStream : public ByteSource {
 public:
  EntryStream(ArchiveReader& reader, const std::string* password) : reader_(reader) {
    if (password != nullptr) cipher_ = std::make_unique<BlowfishCbc>(*password);
  }

  size_t read(unsigned char* buffer, size_t capacity) override {
    const size_t want = cipher_ ? capacity & ~size_t{7} : capacity;
    size_t got = 0;
    while (got < want) {
      const uint64_t left = reader_.pieceLeft();
      if (left == 0) {
        if (!reader_.pieceContinues()) break;
        reader_.continueEntry();
        continue;
      }
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, want - got));
      reader_.readPiece(buffer + got, n);
      got += n;
    }
    if (cipher_) {
      got &= ~size_t{7};  // a ragged end cannot be deciphered
      cipher_->decrypt(buffer, got);
    }
    return got;
  }

 private:
  ArchiveReader& reader_;
  std::unique_ptr<BlowfishCbc> cipher_;
};

}  // namespace

uint64_t ArchiveReader::pieceLeft() const { return piece_.packedSize - pieceRead_; }

bool ArchiveReader::pieceContinues() const { return (piece_.flags & kFileContinuesNext) != 0; }

void ArchiveReader::readPiece(unsigned char* buffer, size_t size) {
  volume_->readAt(piece_.dataOffset + pieceRead_, buffer, size);
  pieceRead_ += size;
}

std::unique_ptr<ByteSource> ArchiveReader::entryData(const std::string* password) {
  return std::make_unique<EntryStream>(*this, password);
}

}  // namespace ace
