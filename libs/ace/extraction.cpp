#include "ace/extraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ace/ace_error.h"
#include "ace/container.h"
#include "ace/crc.h"
#include "ace/decoder.h"
#include "common/cp437.h"
#include "safe_output/safe_output.h"

namespace ace {

namespace {

// Bytes handed to the file (and reported as progress) at once.
constexpr size_t kWriteBlock = size_t{1} << 20;
constexpr size_t kStoredBlock = size_t{1} << 16;
constexpr uint32_t kReadOnlyAttribute = 0x01;
constexpr uint16_t kDosEpochYear = 1980;


// The local time of an MS-DOS stamp; nothing for an impossible one.
bool dosTimeToUnix(uint32_t dos, int64_t& seconds) {
  // The stamp holds half the seconds in its lowest 5 bits, then minutes, hours, day, month and
  // years since 1980. A seconds field of 15 means 30; fields of 30 and 31 give 60 and 62 and are
  // refused below. Year bits of 44 become 44 + 1980 - 1900 = 124, as struct tm counts from 1900.
  struct tm t{};
  t.tm_sec = static_cast<int>(dos & 0x1F) * 2;
  t.tm_min = static_cast<int>((dos >> 5) & 0x3F);
  t.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
  t.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
  t.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
  t.tm_year = static_cast<int>((dos >> 25) & 0x7F) + kDosEpochYear - 1900;
  // A negative value lets mktime work out whether daylight saving applied at that local time.
  t.tm_isdst = -1;
  if (t.tm_mday == 0 || t.tm_mon < 0 || t.tm_mon > 11 || t.tm_sec > 59 || t.tm_min > 59 || t.tm_hour > 23) {
    return false;
  }
  const time_t v = ::mktime(&t);
  // As a time, -1 is the last second before 1970, but the year here is never below 1980, so it can
  // only mean failure.
  if (v == static_cast<time_t>(-1)) return false;
  seconds = static_cast<int64_t>(v);
  return true;
}

int32_t writeErrorCode(int err) {
#ifdef EDQUOT
  if (err == EDQUOT) return ACE_ERROR_DISK_FULL;
#endif
  if (err == ENOSPC) return ACE_ERROR_DISK_FULL;
  return ACE_ERROR_WRITE;
}

// Where decoded bytes go: the CRC, the progress callbacks and, when
// extracting, the file being written.
class EntrySink : public OutputSink {
 public:
  using Progress = std::function<void(const unsigned char*, size_t)>;
  EntrySink(safe_output::PendingFile* file, Progress progress) : file_(file), progress_(std::move(progress)) {
    if (file_ != nullptr) buffer_.reserve(kWriteBlock);
  }

  void put(const unsigned char* data, size_t size) override {
    crc_ = crcUpdate(crc_, data, size);
    produced_ += size;
    if (file_ == nullptr) {
      if (progress_) progress_(data, size);
      return;
    }
    // A block may be split over several writes. With 1,000,000 bytes buffered, 100,000 more are
    // taken as 48,576, which complete 1,048,576 and flush, and 51,424 that wait in the buffer.
    while (size > 0) {
      const size_t n = std::min(size, kWriteBlock - buffer_.size());
      buffer_.insert(buffer_.end(), data, data + n);
      data += n;
      size -= n;
      if (buffer_.size() == kWriteBlock) flush();
    }
  }

  // Must be called once more after the last put, or a tail shorter than kWriteBlock never reaches
  // the file.
  void flush() {
    if (file_ == nullptr || buffer_.empty()) return;
    // Cleared so that a write failing without setting errno is not judged by a stale ENOSPC.
    errno = 0;
    if (file_->write(buffer_.data(), buffer_.size()) != 0) throw Failure{writeErrorCode(errno)};
    // Reported after the write, so the caller hears only of bytes the file has accepted. The data
    // pointer is good only during the callback, since the buffer is cleared and refilled
    // afterwards.
    if (progress_) progress_(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

  uint32_t crc() const { return crc_; }
  uint64_t produced() const { return produced_; }

 private:
  safe_output::PendingFile* file_;
  Progress progress_;
  std::vector<unsigned char> buffer_;
  // Compared with the archive's value as it stands, with no final inversion.
  uint32_t crc_ = kCrcStart;
  uint64_t produced_ = 0;
};

// A sink that only feeds nothing: entries skipped in a solid archive
// still pass through the decoder for the history.
class DiscardSink : public OutputSink {
 public:
  void put(const unsigned char*, size_t) override {}
};

class Run {
 public:
  Run(const char* archivePath, const AceExtractData* options, uint32_t operation, const CallbackSet& callbacks,
      const AceGlobalData& globalTemplate)
      : path_(archivePath), operation_(operation), callbacks_(callbacks), global_(globalTemplate) {
    if (options != nullptr) {
      if (options->DestinationDir != nullptr) destination_ = options->DestinationDir;
      withoutPaths_ = (options->Flags & ACE_EXTRACT_WITHOUT_PATHS) != 0;
      if (options->Password != nullptr) password_ = options->Password;
    }
    if (destination_.empty()) destination_ = ".";
    global_.DecryptPassword = password_.c_str();
    archive_.ArchiveName = path_.c_str();
  }

  int32_t execute() {
    try {
      // The run's total only scales progress, which a listing never reports:
      // a listing is one pass over the headers, not two.
      if (operation_ != ACE_OPERATION_LIST) totalSize_ = measure();
      ArchiveReader reader(
          path_, [this](unsigned index) { return askNextVolume(index); },
          [this](const Volume& v, const MainHeader& m) { volumeOpened(v, m); });
      try {
        reader.open();
      } catch (const Failure& f) {
        return archiveError(reader, f.code);
      }
      solid_ = (reader.main().flags & kMainSolid) != 0;
      for (;;) {
        std::optional<FileHeader> entry;
        try {
          entry = reader.next();
        } catch (const Failure& f) {
          return archiveError(reader, f.code);
        }
        if (!entry) break;
        if (!handleEntry(reader, *entry)) return result_;
      }
    } catch (const Cancelled&) {
      return ACE_CANCELLED;
    } catch (const std::bad_alloc&) {
      report(ACE_KIND_GENERAL, ACE_ERROR_MEMORY);
      return ACE_ERROR_MEMORY;
    }
    return result_;
  }

 private:
  // The bytes of every file in the set, for the run's gauge. Volumes that
  // are missing or broken are found out later, in order.
  uint64_t measure() const {
    // This pass gives the reader no callbacks, so the caller notices nothing of it. The sum
    // reached before a Failure is kept, so the total may be too low; progress allows for that.
    uint64_t total = 0;
    try {
      ArchiveReader reader(path_, nullptr, nullptr);
      reader.open();
      while (auto e = reader.next()) {
        if (!e->isDirectory()) total += e->size;
      }
    } catch (const Failure&) {
    }
    return total;
  }

  int32_t call(AceStateRecord& r) {
    r.Operation = operation_;
    r.Global = &global_;
    r.Archive = &archive_;
    const int32_t answer = callbacks_.state ? callbacks_.state(&r) : ACE_ANSWER_GO_ON;
    // Thrown so that a cancel given during a progress callback also unwinds out of the decoder;
    // execute turns it into ACE_CANCELLED.
    if (answer == ACE_ANSWER_CANCEL) throw Cancelled{};
    return answer;
  }

  // Sends a request or error record (they share their layout) and honours
  // a cancel.
  template <class Record>
  int32_t ask(int32_t (UNACE_CALL* callback)(Record*), uint32_t kind, uint32_t code) {
    Record r{};
    r.Kind = kind;
    r.Code = code;
    r.Operation = operation_;
    r.Global = &global_;
    r.Archive = &archive_;
    r.File = kind == ACE_KIND_ENTRY ? &file_ : nullptr;
    const int32_t answer = callback ? callback(&r) : ACE_ANSWER_GO_ON;
    if (answer == ACE_ANSWER_CANCEL) throw Cancelled{};
    return answer;
  }

  int32_t request(uint32_t kind, uint32_t code) { return ask(callbacks_.request, kind, code); }

  // Tells the caller; remembers the first failure as the run's result.
  int32_t report(uint32_t kind, int32_t code) {
    // A checksum mismatch is the weakest result and gives way to a later failure; other failures
    // stay. The code is stored before the callback runs, since a cancel there throws.
    if (result_ == ACE_SUCCESS || result_ == ACE_CHECKSUM_FAILED) result_ = code;
    return ask(callbacks_.error, kind, static_cast<uint32_t>(code));
  }

  // An archive error; a volume that could not be opened is the one the
  // record names.
  int32_t archiveError(const ArchiveReader& reader, int32_t code) {
    nameMissingVolume(reader, code);
    report(ACE_KIND_ARCHIVE, code);
    return code;
  }

  void nameMissingVolume(const ArchiveReader& reader, int32_t code) {
    if (code != ACE_ERROR_OPEN_ARCHIVE || reader.missingVolume().empty()) return;
    volumeName_ = reader.missingVolume();
    archive_.ArchiveName = volumeName_.c_str();
  }

  bool askNextVolume(unsigned) { return request(ACE_KIND_ARCHIVE, ACE_REQUEST_NEXT_VOLUME) == ACE_ANSWER_GO_ON; }

  void volumeOpened(const Volume& volume, const MainHeader& main) {
    volumeName_ = volume.path();
    describeArchive(main, volumeName_.c_str(), archive_);
    AceStateRecord r{};
    r.Kind = ACE_KIND_ARCHIVE;
    r.Code = ACE_STATE_ARCHIVE;
    call(r);
  }

  void describe(const FileHeader& e) {
    // describe must run before placeOf, which reads name_ and not the header. file_.Name points
    // into name_ and holds until the next entry is described.
    name_ = cp437::toUtf8(e.rawName);
    file_ = AceFileData{};
    file_.Name = name_.c_str();
    file_.Crc32 = e.crc;
    file_.Time = e.time;
    file_.Attributes = e.attributes;
    file_.Method = e.method;
    file_.Flags = e.flags;
    file_.DictionaryBits = e.dictionaryBits;
    file_.Size = e.size;
    file_.PackedSize = e.packedSize;
  }

  // The checked components of where the entry goes, or nothing when it
  // would leave the destination. A name with a NUL byte inside is refused:
  // what follows the NUL is not what the user was shown.
  std::optional<std::vector<std::string>> placeOf(const FileHeader& e) const {
    if (e.hasNul) return std::nullopt;
    auto parts = safe_output::safeComponents(name_);
    if (!parts) return parts;
    if (withoutPaths_) return std::vector<std::string>{parts->back()};
    return parts;
  }

  // False when the run ends here.
  bool handleEntry(ArchiveReader& reader, const FileHeader& e) {
    describe(e);
    AceStateRecord announce{};
    announce.Kind = ACE_KIND_ENTRY;
    announce.Code = ACE_STATE_ENTRY;
    announce.File = &file_;
    bool wanted = call(announce) != ACE_ANSWER_NO;
    if (operation_ == ACE_OPERATION_LIST) return true;
    if (e.isDirectory()) {
      if (wanted && operation_ == ACE_OPERATION_EXTRACT) makeDirectory(e);
      return true;
    }
    // A solid archive's later entries need this one's history.
    const bool historyNeeded = solid_;
    std::optional<std::vector<std::string>> place;
    safe_output::Destination where;
    if (wanted && operation_ == ACE_OPERATION_EXTRACT) {
      place = placeOf(e);
      if (!place || safe_output::Destination::below(destination_, *place, where) != 0) {
        report(ACE_KIND_ENTRY, ACE_ERROR_CREATE);
        wanted = false;
      } else {
        wanted = mayWrite(where);
      }
    }
    if (e.method > static_cast<uint8_t>(Method::Blocked)) {
      report(ACE_KIND_ENTRY, ACE_ERROR_METHOD);
      return true;
    }
    if (!wanted && !historyNeeded) return true;
    std::string password;
    const bool encrypted = (e.flags & kFilePassword) != 0;
    if (encrypted) {
      global_.DecryptPassword = password_.c_str();
      if (request(ACE_KIND_ENTRY, ACE_REQUEST_PASSWORD) == ACE_ANSWER_NO) return true;
      if (global_.DecryptPassword != nullptr) password = global_.DecryptPassword;
    }
    const bool writing = wanted && operation_ == ACE_OPERATION_EXTRACT;
    return decodeEntry(reader, e, writing ? &where : nullptr, wanted, encrypted ? &password : nullptr);
  }

  // Asks before replacing an existing file; false to leave it.
  bool mayWrite(safe_output::Destination& where) {
    const files::Kind there = where.kind();
    if (there == files::Kind::Missing) return true;
    if (there == files::Kind::Folder) {
      report(ACE_KIND_ENTRY, ACE_ERROR_NAME_USED_BY_DIR);
      return false;
    }
    return request(ACE_KIND_ENTRY, ACE_REQUEST_OVERWRITE) == ACE_ANSWER_GO_ON;
  }

  void makeDirectory(const FileHeader& e) {
    auto place = placeOf(e);
    safe_output::Destination where;
    if (!place || safe_output::Destination::below(destination_, *place, where) != 0) {
      report(ACE_KIND_ENTRY, ACE_ERROR_CREATE);
      return;
    }
    if (const files::Kind there = where.kind(); there != files::Kind::Missing) {
      if (there != files::Kind::Folder) report(ACE_KIND_ENTRY, ACE_ERROR_CREATE);
      return;
    }
    if (safe_output::makeFolder(where, 0777 & ~safe_output::currentUmask()) != 0) {
      report(ACE_KIND_ENTRY, ACE_ERROR_CREATE);
    }
  }

  void progress(const unsigned char* data, size_t size, uint64_t fileDone, uint64_t fileSize) {
    done_ += size;
    AceProgressData p{};
    p.Data = data;
    p.DataSize = static_cast<uint32_t>(size);
    p.TotalProcessed = done_;
    // Keeps the gauge from passing its end when measure stopped early: with 500 bytes measured and
    // 700 done, the total becomes 700.
    p.TotalSize = std::max(totalSize_, done_);
    p.FileProcessed = fileDone;
    p.FileSize = fileSize;
    AceStateRecord r{};
    r.Kind = ACE_KIND_PROGRESS;
    r.Code = ACE_STATE_PROGRESS;
    r.File = &file_;
    r.Detail.Progress = &p;
    call(r);
  }

  void decodeStored(ArchiveReader&, ByteSource& source, uint64_t size, OutputSink& sink) {
    std::vector<unsigned char> block(kStoredBlock);
    uint64_t left = size;
    while (left > 0) {
      // An encrypted entry's data is padded to whole cipher blocks: read
      // them whole and use what belongs to the file.
      const size_t got = source.read(block.data(), block.size());
      if (got == 0) corrupt();  // the data ends before the file
      // If the last read gives 24 bytes and 20 are left of the file, the 4 padding bytes go
      // neither into the history nor to the sink.
      const size_t used = static_cast<size_t>(std::min<uint64_t>(got, left));
      decoder_.appendStored(block.data(), used);
      sink.put(block.data(), used);
      left -= used;
    }
  }

  bool decodeEntry(ArchiveReader& reader, const FileHeader& e, safe_output::Destination* where, bool wanted,
                   const std::string* password) {
    safe_output::PendingFile pending;
    if (where != nullptr && pending.create(*where) != 0) {
      report(ACE_KIND_ENTRY, ACE_ERROR_CREATE);
      where = nullptr;
      if (!solid_) return true;
    }
    const bool reporting = where != nullptr || (wanted && operation_ == ACE_OPERATION_TEST);
    uint64_t fileDone = 0;
    EntrySink sink(where != nullptr ? &pending : nullptr, [&](const unsigned char* d, size_t n) {
      fileDone += n;
      progress(d, n, fileDone, e.size);
    });
    DiscardSink discard;
    OutputSink& out = reporting ? static_cast<OutputSink&>(sink) : discard;
    try {
      if (!solid_) decoder_.clearHistory();
      if (e.size > 0) {
        auto source = reader.entryData(password);
        if (e.method == static_cast<uint8_t>(Method::Stored)) {
          decodeStored(reader, *source, e.size, out);
        } else {
          decoder_.reserveDictionary(e.dictionaryBits);
          BitReader bits(*source);
          decoder_.decode(bits, static_cast<Method>(e.method), e.size, out);
        }
      }
      sink.flush();
      reader.finishEntry();
    } catch (const Failure& f) {
      if (f.code == ACE_ERROR_WRITE || f.code == ACE_ERROR_DISK_FULL) {
        report(ACE_KIND_ENTRY, f.code);
        // The archive is still readable: a non-solid run goes on.
        if (!solid_) return true;
        return false;
      }
      nameMissingVolume(reader, f.code);
      report(ACE_KIND_ARCHIVE, f.code);
      // The stream is lost; in a solid archive so is everything after it.
      return !solid_ && f.code == ACE_ERROR_BROKEN_ARCHIVE;
    }
    if (!reporting) return true;
    const bool ok = sink.crc() == reader.lastPiece().crc;
    // A checked file is put in place before it is reported whole, so that
    // "whole" means it is there under its name, and a cancel answered to
    // that report keeps it. One that cannot be put in place is an entry
    // error, not a whole file.
    if (ok && where != nullptr) {
      int64_t seconds = 0;
      const bool hasTime = dosTimeToUnix(e.time, seconds);
      const mode_t mode =
          ((e.attributes & kReadOnlyAttribute) != 0 ? 0444 : 0666) & ~safe_output::currentUmask();
      if (pending.commit(mode, hasTime, seconds, 0) != 0) {
        report(ACE_KIND_ENTRY, ACE_ERROR_WRITE);
        return true;
      }
    }
    AceStateRecord r{};
    r.Kind = ACE_KIND_CHECKSUM;
    r.Code = ACE_STATE_CHECKSUM;
    r.File = &file_;
    r.Detail.ChecksumOk = ok ? 1 : 0;
    call(r);
    if (!ok && result_ == ACE_SUCCESS) result_ = ACE_CHECKSUM_FAILED;
    return true;  // a file that failed is removed with the pending one
  }

  std::string path_;
  uint32_t operation_;
  CallbackSet callbacks_;
  AceGlobalData global_;
  AceArchiveData archive_{};
  AceFileData file_{};
  std::string volumeName_;
  std::string name_;
  std::string destination_;
  std::string password_;
  bool withoutPaths_ = false;
  bool solid_ = false;
  uint64_t totalSize_ = 0;
  uint64_t done_ = 0;
  int32_t result_ = ACE_SUCCESS;
  Decoder decoder_;
};

}  // namespace

// options may be null, which leaves the current directory as the destination and keeps stored
// paths; archivePath may not, as it initialises a std::string.
int32_t runArchive(const char* archivePath, const AceExtractData* options, uint32_t operation,
                   const CallbackSet& callbacks, const AceGlobalData& globalTemplate) {
  try {
    Run run(archivePath, options, operation, callbacks, globalTemplate);
    return run.execute();
  } catch (const std::bad_alloc&) {
    // Covers an allocation that fails in Run's constructor, before the handlers in execute are in
    // place.
    return ACE_ERROR_MEMORY;
  }
}

}  // namespace ace
