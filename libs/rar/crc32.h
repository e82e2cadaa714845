// CRC-32 (the zlib / RAR polynomial) of everything we extract.
//
// Every byte written is checked, so this sits on the hot path of stored
// entries, which are otherwise pure I/O. Where the processor has carry-less
// multiplication the bulk is folded 64 bytes at a time; zlib does the rest.
#pragma once

#include <cstddef>
#include <cstdint>

namespace unrar {

// Continues crc (0 to start) over size bytes.
uint32_t crc32Update(uint32_t crc, const unsigned char* data, size_t size);

}  // namespace unrar
