// ACE's Huffman codes: transmitted as code widths, themselves coded with a
// small code, and laid out by the packer's own (unstable) quicksort, which
// decides which symbol gets which code among those of equal width.
#pragma once

#include <cstdint>
#include <vector>

#include "ace/bit_reader.h"

namespace ace {

class HuffmanCode {
 public:
  // Reads a code description for an alphabet of numCodes symbols whose
  // codes are at most maxWidth bits long. A description may give a code to
  // one symbol more (numCodes itself): `validSymbols` says whether that one
  // decodes (numCodes + 1) or is corruption (numCodes).
  void read(BitReader& bits, int numCodes, int maxWidth, int validSymbols);
  // Builds the decoding table from the widths (modified as the packer
  // does when fewer than two symbols are used); symbols from validSymbols
  // on are corruption when decoded.
  void build(std::vector<uint8_t>& widths, int validSymbols, int maxWidth);

  int decode(BitReader& bits) const {
    const uint32_t entry = table_[bits.peek(maxWidth_)];
    if (entry == kInvalid) corrupt();
    bits.skip(static_cast<int>(entry >> 16));
    return static_cast<int>(entry & 0xFFFF);
  }

 private:
  static constexpr uint32_t kInvalid = 0xFFFFFFFFu;
  int maxWidth_ = 1;
  std::vector<uint32_t> table_;  // symbol | width << 16, or kInvalid
};

// The packer's descending quicksort of keys (with vals moved alongside).
void packerSortDescending(std::vector<uint8_t>& keys, std::vector<uint16_t>& vals);

}  // namespace ace
