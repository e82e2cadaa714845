/*
 * Feeds zlib's crc32 in pieces of at most UINT_MAX bytes, because its length parameter can be
 * narrower than size_t.
 */
#include "platform/Crc32.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

uint32_t Crc32(uint32_t Crc, const void* Data, size_t Size) {
  const auto* P = static_cast<const Bytef*>(Data);
  uLong Value = Crc;
  while (Size > 0) {
    const auto N = static_cast<uInt>(std::min<size_t>(Size, UINT_MAX));
    Value = crc32(Value, P, N);
    P += N;
    Size -= N;
  }
  return static_cast<uint32_t>(Value);
}
