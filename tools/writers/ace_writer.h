// A writer of ACE archives. For releases made from a folder it streams:
// packLz77 compresses a file block by block into a packed file, and
// writePacked lays the packed (or stored) entries out into volumes, copying
// them piece by piece. For the tests, write() holds an archive in memory and
// covers the rest of the format: stored entries, LZ77 with real
// Huffman tables (built from symbol counts, laid out as the packer's sort
// lays them out), the ACE 2.0 blocked method with DELTA, EXE, SOUND and PIC
// blocks, solid archives, volume sets and Blowfish encryption. Headers follow the
// conventions of the real archives in tests/fixtures/ace.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

namespace acew {

enum class Mode { Lz77 = 0, Delta = 1, Exe = 2, Sound8 = 3, Sound16 = 4, Sound32A = 5, Sound32B = 6, Pic = 7 };

// A stretch of a blocked entry, coded in one mode. A SOUND or PIC segment
// must be followed by an LZ77 segment or end the entry (a SOUND one then
// has a size that is a multiple of 4); SOUND holds at most 32766 bytes.
struct Segment {
  Mode mode = Mode::Lz77;
  std::string data;
  int deltaDistance = 0;  // DELTA: bytes per record; data's size a multiple of it
  int exeMode = 1;        // EXE: 0 for 16-bit, else 32-bit CALL operands
  int picWidth = 0;       // PIC: bytes per row; data's size a multiple of it
  int picPlanes = 1;      // PIC: bytes per pixel (planes after the first
                          // cycle through the three plane kinds)
};

struct Entry {
  std::string name;  // raw bytes as stored
  std::string data;
  bool directory = false;
  int method = 1;                 // 0 stored, 1 LZ77, 2 blocked
  std::vector<Segment> segments;  // blocked: the data in modes (data unused)
  std::string password;           // non-empty: encrypted
  uint32_t time = 0x41046DDAu;
  uint32_t attributes = 0x20;
  bool corruptCrc = false;        // store a CRC that does not match (in
                                  // the last piece, with Options::pieceCrcs)

  static Entry file(std::string name, std::string data, int method = 1);
  static Entry folder(std::string name);
  static Entry blocked(std::string name, std::vector<Segment> segments);
};

struct Options {
  bool solid = false;
  size_t volumeSize = 0;  // 0: one volume
  int dictionaryBits = 20;
  uint8_t versionExtract = 20;
  bool upperCaseNames = false;  // NAME.ACE, NAME.C00 ...
  // As real archives do: the pieces of a split entry before its last carry
  // a CRC of their own (here of the content up to the share the piece ends
  // at), not the whole file's, which only the last piece holds.
  bool pieceCrcs = false;
};

// Writes base + ".ace" (and ".c00", ...); returns the paths in order.
std::vector<std::string> write(const std::string& base, const std::vector<Entry>& entries, const Options& options);

// The ACE CRC-32 of data.
uint32_t aceCrc(const std::string& data);
// The whole of one entry's data (segments joined for blocked entries).
std::string contentOf(const Entry& entry);

// What packLz77 wrote: the packed size, and the content's ACE CRC.
struct Packed {
  uint64_t packedSize = 0;
  uint32_t crc = 0;
};

// Compresses size bytes read from the file `in` (at its current offset)
// with LZ77 and appends them to `out`, holding only the dictionary, one
// block of symbols and a write buffer. The paths name the files in
// messages. Throws std::runtime_error with a sentence when reading or
// writing fails, or the file ends early.
Packed packLz77(int in, const std::string& inPath, uint64_t size, int out, const std::string& outPath,
                int dictionaryBits);

// An entry whose data is ready: stored (the bytes of a file) or packed
// (a range of packLz77's output).
struct PackedEntry {
  std::string name;  // raw bytes as stored, '\'-separated
  bool directory = false;
  int method = 0;         // 0 stored, 1 LZ77
  uint64_t size = 0;      // the content's size
  uint32_t crc = 0xFFFFFFFFu;  // the content's ACE CRC
  uint32_t time = 0x41046DDAu;  // DOS date and time
  std::string dataPath;   // the file holding the entry's data
  uint64_t dataOffset = 0;
  uint64_t dataSize = 0;
};

struct VolumeOptions {
  uint64_t volumeSize = 0;  // 0: one volume
  int dictionaryBits = 20;
  bool dryRun = false;      // write and read nothing: only the names
};

// Writes base + ".ace" (and ".c00", ...) from the entries' data, piece by
// piece; returns the paths in order. Throws std::runtime_error with a
// sentence when a file cannot be read or written.
std::vector<std::string> writePacked(const std::string& base, const std::vector<PackedEntry>& entries,
                                     const VolumeOptions& options);

// Deterministic test content.
std::string text(size_t size, unsigned seed);
std::string noise(size_t size, unsigned seed);

}  // namespace acew
