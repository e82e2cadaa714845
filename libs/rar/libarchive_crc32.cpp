// libarchive's RAR readers run zlib's crc32() over every byte they hand out
// (for stored data without ever comparing the result), and the library
// checks most entries once more itself: two passes over each byte, zlib's
// the slower by far. The link routes libarchive's calls here
// (-Wl,--wrap=crc32, libs/rar/CMakeLists.txt): the same function, folded
// with carry-less multiplication where the processor has it.
#include <zlib.h>

#include "common/crc32.h"

extern "C" uLong __wrap_crc32(uLong crc, const Bytef* buf, uInt len) {
  // zlib's answer without data: the value to start from.
  if (buf == nullptr) return 0;
  return checksum::crc32Update(static_cast<uint32_t>(crc), buf, len);
}
