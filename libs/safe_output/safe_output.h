// Writing entries to disk without ever leaving the destination folder.
//
// Names come from the archive and are hostile until proven otherwise: they
// are split into components on both '/' and '\' (RAR on Windows writes '\'),
// and an absolute name, a drive prefix or a ".." component refuses the entry,
// and so does a component this system would not store under its own name
// (files::storableName: Windows' device names, trailing dots, streams).
// Below the destination folder, every folder is entered as a child of the
// one above that is never a link (files::openChildFolder), so an existing
// symbolic link or reparse point (planted, or extracted earlier) is never
// walked through. Files are written under a temporary name and renamed into place
// only when complete.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"

namespace safe_output {

// What the writing calls give: 0, or the failure. The values are the RAR
// interface's codes for the same failures, which the RAR library hands on
// as they are (it checks that they agree); the ACE library maps them.
inline constexpr int kOutputDone = 0;
inline constexpr int kOutputCannotCreate = 16;
inline constexpr int kOutputCannotClose = 17;
inline constexpr int kOutputCannotWrite = 19;

// The components of an archive path, or nothing when the name must be
// refused (empty, absolute, drive prefix, "..", a name not storable here).
std::optional<std::vector<std::string>> safeComponents(std::string_view name);

// Whether a symbolic link stored at linkPath (components below root) with
// this target resolves to a place inside root, judged against what is on
// disk there now and whatever later entries may add. Absolute targets never
// do; ".." may only climb out of real folders (a link or a name not yet on
// disk may point anywhere later), and links met on the way are followed and
// must stay inside themselves.
bool linkStaysInside(const std::string& root, const std::vector<std::string>& linkPath,
                     std::string_view target);

// The folder part of a path the caller chose ("." when there is none).
std::string parentFolder(const std::string& path);

// An open folder plus a final name in it: where one entry goes.
class Destination {
 public:
  Destination() = default;
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;
  Destination(Destination&& other) noexcept;
  Destination& operator=(Destination&& other) noexcept;
  ~Destination();

  // Below root, following the checked components; intermediate folders are
  // created. Returns kOutputDone or kOutputCannotCreate.
  static int below(const std::string& root, const std::vector<std::string>& components,
                   Destination& out);
  // Exactly at path, as the caller asked; missing parent folders are
  // created.
  static int exact(const std::string& path, Destination& out);

  const files::File& folder() const { return dir_; }
  const std::string& name() const { return name_; }
  // What is at the final name now, a link not followed.
  files::Kind kind() const;

 private:
  files::File dir_;
  std::string name_;
};

// A regular file being written under a temporary name next to its final
// place. Until commit() succeeds nothing is visible under the final name, and
// destroying an uncommitted file removes it.
class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  int create(Destination& where);  // kOutputDone or kOutputCannotCreate
  int write(const void* data, size_t size);  // kOutputDone or kOutputCannotWrite
  int writeZeros(uint64_t count);
  // Asks the file system for room for size bytes at once, which spares it
  // reserving the file page by page as it grows (and keeps the file in one
  // piece); where it cannot, the writes take their room as before. The
  // file's size stays what was written.
  void reserve(uint64_t size);
  // Sets mode (already masked by the caller) and time, then renames over
  // the final name.
  int commit(mode_t mode, bool hasTime, int64_t seconds, long nanoseconds);
  void discard();

 private:
  Destination* where_ = nullptr;
  files::File file_;
  std::string temp_;
};

// Folder, symbolic link and hard link entries.
int makeFolder(Destination& where, mode_t mode);
int makeSymlink(Destination& where, const std::string& target);
// A hard link at where to the regular file at existing.
int makeHardlink(Destination& where, const Destination& existing);

// The process umask, read without changing it.
mode_t currentUmask();

}  // namespace safe_output
