// The volumes `installer-files build` makes from a release folder, with the
// project's own writers: RAR 4 with stored entries, or ACE with LZ77.
// Files are read and volumes written piece by piece; nothing is held whole.
#pragma once

#include "tools/ReleaseFolder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The least volume size build accepts: room for any header and some data.
inline constexpr uint64_t kMinVolumeSize = 64 * 1024;

struct TVolumeSplit {
  size_t Volumes = 0;       // > 0: exactly this many volumes, of equal size
  uint64_t VolumeSize = 0;  // > 0: volumes of at most this many bytes
};                          // neither: one archive

// Writes the volumes of the archive Name (NAME.rar or NAME.part1.rar ...;
// NAME.ace, NAME.c00 ...) into Folder, which is private to the build, and
// returns their paths, first volume first. Throws Exception with a
// sentence on any failure.
std::vector<std::string> WriteReleaseVolumes(const std::vector<TReleaseItem>& Items, TArchiveFormat Format,
                                             const std::string& Name, const TVolumeSplit& Split,
                                             const std::string& Folder);

// "64K", "700M", "2G" (K = 1024 bytes) or a plain count of bytes; nothing
// when it is none of these.
std::optional<uint64_t> ParseVolumeSize(const std::string& Text);
