// A writer of RAR 4 archives with stored (uncompressed) entries: the
// volumes of a release made from a folder, and the tests' archives: single
// archives and volume sets in both naming styles, folders, empty and large
// files, Unix symbolic links, an archive comment, hostile names, and
// deliberate defects (a damaged data byte, a missing volume flag, a pack
// size that lies).
//
// Data is streamed: files are read and generated entries produced block by
// block, so an archive of many GiB needs no more memory than a small one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace rar4 {

enum class Host : uint8_t { Windows = 2, Unix = 3 };

// How the volumes of a set are named, from a base path "dir/name":
// PartN: name.part1.rar, name.part2.rar, ... ; OldStyle: name.rar, name.r00,
// name.r01, ... A single archive is always name.rar.
enum class Naming { PartN, OldStyle };

struct Entry {
  enum class Kind { File, Folder, Symlink };

  Kind kind = Kind::File;
  std::string name;        // '/'-separated; stored with '\' (what RAR writes)
  bool rawName = false;    // store the name bytes exactly as given
  Host host = Host::Windows;
  std::string content;     // file content, or the link target
  uint64_t generatedSize = 0;  // > 0: generated content of this size instead
  uint32_t seed = 1;       // for generated content
  bool zeros = false;      // generated content is all zero bytes, left as a
                           // hole in the archive file (huge entries cheaply)
  uint32_t dosTime = 0x58221883;  // 2024-01-02 03:04:06
  uint32_t unixMode = 0;   // Unix host: permission bits (0: 0644, folders 0755)
  uint64_t declaredPackSize = 0;  // > 0: the header claims this pack size;
                                  // the data written stays the content
  std::string sourcePath;  // non-empty: the content is this file's first
                           // generatedSize bytes, read as it is written

  static Entry file(std::string name, std::string content, Host host = Host::Windows);
  static Entry generated(std::string name, uint64_t size, uint32_t seed = 1);
  static Entry zeroFilled(std::string name, uint64_t size);
  // The content of the regular file at path, of size bytes; it must still
  // hold them when the archive is written.
  static Entry fromFile(std::string name, std::string path, uint64_t size, Host host = Host::Unix);
  static Entry folder(std::string name, Host host = Host::Windows);
  static Entry symlink(std::string name, std::string target);
  // A name stored verbatim, separators and all.
  static Entry hostile(std::string rawName, std::string content = "x");
};

struct Options {
  uint64_t volumeSize = 0;   // > 0: a volume set, no volume above this size
  Naming naming = Naming::PartN;
  int digits = 0;            // digits of "partN"; 0: as many as needed
  std::string comment{};     // archive comment, stored
  std::set<size_t> endVolumeAfter{};  // entry indices after which a volume
                                    // ends exactly (makes a volume set)
  long corruptEntry = -1;    // flip one data byte of this entry
  bool dropVolumeFlag = false;  // leave the volume bit out of every volume
  bool dryRun = false;  // write nothing, read nothing: only the names the
                        // volumes would have (how many a size makes)
};

// Writes the archive; returns the paths of its volumes, first volume first.
// Throws std::runtime_error when a file cannot be written.
std::vector<std::string> write(const std::string& base, const std::vector<Entry>& entries,
                               const Options& options = {});

// The generated content of an entry: bytes [offset, offset + size).
void generate(uint32_t seed, uint64_t offset, unsigned char* out, size_t size);

// CRC-32 of data, continuing from crc (0 to start).
uint32_t crc32(uint32_t crc, const void* data, size_t size);

}  // namespace rar4
