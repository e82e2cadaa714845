// Decompression of one entry's packed stream: ACE 1.0 LZ77 and the ACE 2.0
// blocked method (LZ77 with DELTA and EXE post-processing, SOUND and PIC
// engines). The history window lives in the decoder and, in a solid archive,
// carries over from one entry to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ace/bit_reader.h"
#include "ace/huffman.h"

namespace ace {

// Receives the entry's bytes in order, in blocks.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void put(const unsigned char* data, size_t size) = 0;
};

// Compression methods (COMP_TYPE).
enum class Method : uint8_t { Stored = 0, Lz77 = 1, Blocked = 2 };

struct ModeRecord;
class SoundEngine;
class PicEngine;

class Decoder {
 public:
  Decoder();
  ~Decoder();

  // Makes sure the window holds at least 2^dictionaryBits bytes (10..22);
  // a solid archive keeps its history when the window grows.
  void reserveDictionary(int dictionaryBits);
  // Forgets the history (each entry of a non-solid archive).
  void clearHistory() { total_ = 0; }

  // Decodes size bytes from bits into sink. Throws Failure on a corrupt
  // stream.
  void decode(BitReader& bits, Method method, uint64_t size, OutputSink& sink);
  // A stored entry's bytes enter the history as if decoded.
  void appendStored(const unsigned char* data, size_t size);

 private:
  struct Lz77State;
  // Decodes into the window until `soft` bytes are out (a match may pass
  // it) or exactly `hard` bytes; returns the count. Reads a mode record
  // after symbol 283 when modes are allowed.
  size_t runLz77(BitReader& bits, size_t soft, size_t hard, bool modesAllowed, ModeRecord* modeSwitch);
  void readBlockHeader(BitReader& bits);
  void copyMatch(size_t distance, size_t length);
  // Hands the last `count` window bytes to sink.
  void emitFromWindow(size_t count, OutputSink& sink);
  void copyFromWindow(size_t count, std::vector<unsigned char>& out);
  void decodeBlocked(BitReader& bits, uint64_t size, OutputSink& sink);

  struct FreeBytes {
    void operator()(unsigned char* bytes) const noexcept;
  };
  // Taken zeroed from the system: its pages cost nothing until written, so
  // a large dictionary costs only the part of it an archive fills.
  std::unique_ptr<unsigned char[], FreeBytes> window_;
  size_t windowSize_ = 0;
  size_t mask_ = 0;
  uint64_t total_ = 0;  // bytes put into the window since its history began

  HuffmanCode main_;
  HuffmanCode lengths_;
  uint32_t symbolsLeft_ = 0;
  uint32_t history_[4] = {0, 0, 0, 0};
};

}  // namespace ace
