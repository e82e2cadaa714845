#pragma once
#include <cstddef>
#include <cstdint>

// The common reflected CRC-32 (polynomial 0xEDB88320), as zlib computes it.
uint32_t Crc32(uint32_t Crc, const void* Data, size_t Size);
inline uint32_t Crc32(const void* Data, size_t Size) { return Crc32(0, Data, Size); }
