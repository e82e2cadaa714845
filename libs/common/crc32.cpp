#include "crc32.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CHECKSUM_HAVE_CLMUL_PATH 1
#endif

namespace checksum {
namespace {

#ifdef CHECKSUM_HAVE_CLMUL_PATH

// Folding with carry-less multiplication, in the bit-reflected domain of
// this CRC (Gopal et al., "Fast CRC Computation for Generic Polynomials
// Using PCLMULQDQ Instruction", Intel, 2009). Each constant is a power of x
// modulo the polynomial 0x104C11DB7, reflected:
//   x^(512+64) and x^512   fold four lanes forward by 64 bytes,
//   x^(128+64) and x^128   fold one lane forward by 16 bytes,
//   x^64                   takes 96 bits down to 64,
// followed by a Barrett reduction (polynomial and its quotient) to 32 bits.
struct FoldConstants {
  uint64_t by64[2] = {0x0154442bd4, 0x01c6e41596};
  uint64_t by16[2] = {0x01751997d0, 0x00ccaa009e};
  uint64_t to64 = 0x0163cd6124;
  uint64_t barrett[2] = {0x01db710641, 0x01f7011641};
};

__attribute__((target("pclmul,sse4.1"))) inline __m128i foldForward(__m128i lane, __m128i constants,
                                                                     __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// state is the CRC register (not inverted); size >= 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) uint32_t foldBlocks(uint32_t state, const unsigned char* p,
                                                             size_t size) {
  static const FoldConstants k;
  auto load = [](const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };

  __m128i lane0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i lane1 = load(p + 16);
  __m128i lane2 = load(p + 32);
  __m128i lane3 = load(p + 48);
  p += 64;
  size -= 64;

  const __m128i by64 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k.by64));
  while (size >= 64) {
    lane0 = foldForward(lane0, by64, load(p));
    lane1 = foldForward(lane1, by64, load(p + 16));
    lane2 = foldForward(lane2, by64, load(p + 32));
    lane3 = foldForward(lane3, by64, load(p + 48));
    p += 64;
    size -= 64;
  }

  // Four lanes into one, then the remaining 16-byte blocks.
  const __m128i by16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k.by16));
  __m128i acc = foldForward(lane0, by16, lane1);
  acc = foldForward(acc, by16, lane2);
  acc = foldForward(acc, by16, lane3);
  while (size >= 16) {
    acc = foldForward(acc, by16, load(p));
    p += 16;
    size -= 16;
  }

  // 128 bits to 96, then to 64.
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  __m128i t = _mm_clmulepi64_si128(acc, by16, 0x10);
  acc = _mm_xor_si128(_mm_srli_si128(acc, 8), t);
  const __m128i to64 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&k.to64));
  t = _mm_srli_si128(acc, 4);
  acc = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(acc, low32), to64, 0x00), t);

  // Barrett reduction to the 32-bit remainder.
  const __m128i barrett = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k.barrett));
  t = _mm_clmulepi64_si128(_mm_and_si128(acc, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  acc = _mm_xor_si128(acc, t);
  return static_cast<uint32_t>(_mm_extract_epi32(acc, 1));
}

bool canFold() {
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  }();
  return supported;
}

#endif

}  // namespace

uint32_t crc32Update(uint32_t crc, const unsigned char* data, size_t size) {
#ifdef CHECKSUM_HAVE_CLMUL_PATH
  if (size >= 64 && canFold()) {
    const size_t bulk = size & ~static_cast<size_t>(15);
    crc = ~foldBlocks(~crc, data, bulk);
    data += bulk;
    size -= bulk;
  }
#endif
  if (size == 0) return crc;
  return static_cast<uint32_t>(::crc32_z(crc, data, size));
}

}  // namespace checksum
