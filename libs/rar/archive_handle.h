// The object behind one RAROpenArchive handle: the volume set, the
// libarchive reader over it, the callbacks and the entry being handled.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rar/rar_headers.h"
#include "rar/unrar.h"

struct archive;
struct archive_entry;

namespace safe_output {
class PendingFile;
}

namespace unrar {

class ArchiveHandle {
 public:
  ~ArchiveHandle();
  ArchiveHandle(const ArchiveHandle&) = delete;
  ArchiveHandle& operator=(const ArchiveHandle&) = delete;

  // Opens the set whose first volume is data->ArcName and fills the comment
  // fields. Returns nullptr with *result set on failure.
  static std::unique_ptr<ArchiveHandle> open(RAROpenArchiveData* data, int* result);

  int readHeader(RARHeaderData* header);
  int processFile(int operation, const char* destPath, const char* destName);

  void setDataCallback(RARProcessDataFn fn) { dataFn_ = fn; }
  void setVolumeCallback(RARChangeVolFn fn) { volumeFn_ = fn; }
  void setPassword(const char* password) { password_ = password == nullptr ? "" : password; }

 private:
  struct Volume {
    std::string path;
    bool parsed = false;  // info below is valid
    VolumeInfo info;
    files::File file;
  };
  // libarchive's client data: one per volume and reader session.
  struct Node {
    ArchiveHandle* owner;
    size_t volume;
  };

  ArchiveHandle() = default;

  bool openFirstVolumeInstead(Volume& given);
  void discoverVolumes();
  int startSession(size_t firstVolume, bool initial);
  void endSession();
  bool enterVolume(size_t index, bool notify);
  void leaveVolume(size_t index);
  int callVolumeFn(std::string& path, int mode);
  void refreshEntries();
  const EntryInfo* matchEntry(const std::string& name);
  const EntryInfo* currentEntry();
  int checkAgainstHeader(uint64_t size, std::optional<uint32_t> crc);
  int checkLinkData(const std::string& target);
  int failureFromArchive(archive_entry* entry);
  int extractData(int operation, const char* destPath, const char* destName);
  int writeEntryData(safe_output::PendingFile* out);

  // libarchive client callbacks.
  static int onOpen(archive*, void* node);
  static ssize_t onRead(archive*, void* node, const void** buffer);
  static int64_t onSkip(archive*, void* node, int64_t request);
  static int64_t onSeek(archive*, void* node, int64_t offset, int whence);
  static int onClose(archive*, void* node);
  static int onSwitch(archive*, void* from, void* to);

  std::vector<Volume> volumes_;
  bool multiVolume_ = false;
  std::vector<std::unique_ptr<Node>> nodes_;
  archive* reader_ = nullptr;
  size_t current_ = 0;        // volume libarchive is reading
  int volumeError_ = 0;       // why the last volume change failed
  int sticky_ = 0;            // a failure every later call repeats
  bool inputEnded_ = false;   // the last volume was read to its end
  bool notifyOnOpen_ = false; // the session's first volume is a change
  std::unique_ptr<unsigned char[]> buffer_;  // uninitialised: read() fills it

  std::vector<EntryInfo> entries_;  // our view of the entries, archive order
  bool entriesStale_ = true;
  size_t nextEntry_ = 0;            // where the next match search starts

  archive_entry* entry_ = nullptr;  // entry of the last header read
  bool entryPending_ = false;       // read but not processed yet
  size_t entryIndex_ = SIZE_MAX;    // into entries_, SIZE_MAX: unknown
  std::string entryName_;
  uint32_t entryFlags_ = 0;
  uint64_t entrySize_ = 0;
  bool entrySizeKnown_ = false;
  bool entrySuspect_ = false;       // not our walk's next entry

  RARProcessDataFn dataFn_ = nullptr;
  RARChangeVolFn volumeFn_ = nullptr;
  std::string password_;
  mode_t umask_ = 022;
};

}  // namespace unrar
