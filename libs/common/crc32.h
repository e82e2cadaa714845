// CRC-32 (the zlib / RAR polynomial): the one implementation for archives,
// the installer's own payload and everything else.
//
// Every byte extracted is checked, so this sits on the hot path of stored
// entries, which are otherwise pure I/O. Where the processor has carry-less
// multiplication the bulk is folded 64 bytes at a time (256 bytes where it
// multiplies 512-bit registers); zlib does the rest.
#pragma once

#include <cstddef>
#include <cstdint>

namespace checksum {

// Continues crc (0 to start) over size bytes.
uint32_t crc32Update(uint32_t crc, const unsigned char* data, size_t size);
// The CRC of two pieces one after the other, from the CRC of each and the
// second one's length, without their bytes.
uint32_t crc32Combine(uint32_t first, uint32_t second, uint64_t secondSize);

namespace detail {

// The ways the bulk can be folded, each to be checked against the others:
// crc32Update takes the widest the processor offers.
enum class FoldWidth { None, Bits128, Bits512 };
bool canUse(FoldWidth width);
// crc32Update folding the bulk that way; only where canUse says so.
uint32_t crc32Update(FoldWidth width, uint32_t crc, const unsigned char* data, size_t size);

}  // namespace detail

}  // namespace checksum
