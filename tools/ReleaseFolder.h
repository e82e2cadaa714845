// The folder a release is built from (`installer-files build`): outside
// input. Every item is looked at without following links; anything that is
// neither a regular file nor a folder is refused, and so is any name the
// archive formats cannot carry.
#pragma once

#include "payload/InstallerIni.h"

#include <cstdint>
#include <string>
#include <vector>

struct TReleaseItem {
  std::string Name;  // relative to the folder, '/'-separated, UTF-8
  std::string Path;  // the item on disk
  bool Folder = false;
  uint64_t Size = 0;
  uint32_t Mode = 0;     // permission bits
  uint32_t DosTime = 0;  // the modification time as DOS date and time
};

using InstallerIni::TArchiveFormat;

// The items below Folder, each folder before what it holds, in name order
// (so a build is the same from run to run). Throws Exception with a
// sentence for the first item that cannot go into a Format archive.
std::vector<TReleaseItem> ScanReleaseFolder(const std::string& Folder, TArchiveFormat Format);

// The name as an ACE archive stores it: code page 437, '\'-separated.
// Call only for names ScanReleaseFolder accepted for ACE.
std::string AceStoredName(const std::string& Name);
