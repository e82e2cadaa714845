// The packed stream as ACE reads it: 32-bit little-endian words, each taken
// from its most significant bit down. Peeking past the end yields zero
// bits; consuming past the end is a truncated stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ace/ace_error.h"

namespace ace {

// Where the packed bytes come from (one entry's data over all volumes,
// already decrypted). read() returns 0 at the end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual size_t read(unsigned char* buffer, size_t capacity) = 0;
};

class BitReader {
 public:
  explicit BitReader(ByteSource& source);

  // n: 1..25
  uint32_t peek(int n) {
    if (count_ < n) refill();
    return static_cast<uint32_t>(bits_ >> (64 - n));
  }
  void skip(int n) {
    if (count_ < n) refill();
    bits_ <<= n;
    count_ -= n;
    realLeft_ -= n;
    if (realLeft_ < 0) corrupt();
  }
  uint32_t read(int n) {
    if (n == 0) return 0;
    const uint32_t v = peek(n);
    skip(n);
    return v;
  }
  // Reads in two steps for widths above 25.
  uint32_t readLong(int n) {
    if (n <= 24) return read(n);
    const uint32_t high = read(n - 16);
    return high << 16 | read(16);
  }

 private:
  void refill();
  bool fetchWord(uint32_t& word);

  ByteSource& source_;
  std::vector<unsigned char> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool ended_ = false;
  uint64_t bits_ = 0;  // next bit at the top
  int count_ = 0;      // valid bits in bits_
  int64_t realLeft_ = 0;  // bits from the source not yet consumed
};

}  // namespace ace
