#include "ace/crc.h"

#include <zlib.h>

#include <climits>

namespace ace {

uint32_t crcUpdate(uint32_t crc, const unsigned char* data, size_t size) {
  // zlib keeps the complement of the register between calls.
  uLong z = ~crc & 0xFFFFFFFFu;
  while (size > 0) {
    const uInt n = size > UINT_MAX ? UINT_MAX : static_cast<uInt>(size);
    z = crc32(z, data, n);
    data += n;
    size -= n;
  }
  return ~static_cast<uint32_t>(z);
}

uint16_t headerCrc(const unsigned char* body, size_t size) {
  return static_cast<uint16_t>(crcUpdate(kCrcStart, body, size));
}

}  // namespace ace
