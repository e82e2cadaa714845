// ACE's CRC-32: the zlib polynomial and register, without the final
// complement. Continue from kCrcStart; the empty input gives 0xFFFFFFFF.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ace {

inline constexpr uint32_t kCrcStart = 0xFFFFFFFFu;

uint32_t crcUpdate(uint32_t crc, const unsigned char* data, size_t size);
// The header check: the low 16 bits of the CRC of the header body.
uint16_t headerCrc(const unsigned char* body, size_t size);

}  // namespace ace
