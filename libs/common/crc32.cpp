#include "common/crc32.h"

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
// Using PCLMULQDQ Instruction", Intel, 2009). A 128-bit lane moves forward
// by D bits with the pair x^(D+32) and x^(D-32) modulo the polynomial
// 0x104C11DB7, each bit-reflected and shifted left by one:
//   D = 2048   sixteen lanes (four 512-bit registers) by 256 bytes,
//   D = 512    four lanes by 64 bytes,
//   D = 128    one lane by 16 bytes,
// then x^64 takes 96 bits down to 64, followed by a Barrett reduction
// (polynomial and its quotient) to 32 bits.
struct FoldConstants {
  uint64_t by256[2] = {0x011542778a, 0x01322d1430};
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

// The four 128-bit lanes of a 64-byte step.
struct Lanes {
  __m128i lane[4];
};

__attribute__((target("pclmul,sse4.1"))) inline __m128i load128(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The first 64 bytes as four lanes, the CRC register folded into the first.
__attribute__((target("pclmul,sse4.1"))) Lanes startLanes(uint32_t state, const unsigned char* p) {
  return {{_mm_xor_si128(load128(p), _mm_cvtsi32_si128(static_cast<int>(state))), load128(p + 16), load128(p + 32),
           load128(p + 48)}};
}

#define CHECKSUM_WIDE_TARGET __attribute__((target("avx512f,avx512vl,vpclmulqdq")))

CHECKSUM_WIDE_TARGET inline __m512i load512(const unsigned char* at) { return _mm512_loadu_si512(at); }

CHECKSUM_WIDE_TARGET inline __m512i broadcast128(const uint64_t (&pair)[2]) {
  const auto low = static_cast<long long>(pair[0]);
  const auto high = static_cast<long long>(pair[1]);
  return _mm512_set_epi64(high, low, high, low, high, low, high, low);
}

CHECKSUM_WIDE_TARGET inline __m512i foldForward512(__m512i lanes, __m512i constants, __m512i next) {
  const __m512i low = _mm512_clmulepi64_epi128(lanes, constants, 0x00);
  const __m512i high = _mm512_clmulepi64_epi128(lanes, constants, 0x11);
  return _mm512_ternarylogic_epi64(low, high, next, 0x96);  // low ^ high ^ next
}

// Where the processor multiplies four lane pairs at once, 256 bytes a step
// in four 512-bit registers. Takes at least 256 bytes; leaves the state as
// the four lanes of the last 64 bytes folded, and p and size past them.
CHECKSUM_WIDE_TARGET Lanes foldWide(uint32_t state, const unsigned char*& p, size_t& size) {
  static const FoldConstants k;
  __m512i z0 = _mm512_xor_si512(load512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(state))));
  __m512i z1 = load512(p + 64);
  __m512i z2 = load512(p + 128);
  __m512i z3 = load512(p + 192);
  p += 256;
  size -= 256;

  const __m512i by256 = broadcast128(k.by256);
  while (size >= 256) {
    z0 = foldForward512(z0, by256, load512(p));
    z1 = foldForward512(z1, by256, load512(p + 64));
    z2 = foldForward512(z2, by256, load512(p + 128));
    z3 = foldForward512(z3, by256, load512(p + 192));
    p += 256;
    size -= 256;
  }

  // Each register onto the next: what is left is the last 64 bytes' state.
  const __m512i by64 = broadcast128(k.by64);
  z1 = foldForward512(z0, by64, z1);
  z2 = foldForward512(z1, by64, z2);
  z3 = foldForward512(z2, by64, z3);
  Lanes last;
  _mm512_storeu_si512(last.lane, z3);
  return last;
}

// state is the CRC register (not inverted); size >= 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) uint32_t foldBlocks(uint32_t state, const unsigned char* p, size_t size,
                                                             bool wide) {
  static const FoldConstants k;
  Lanes start;
  if (wide && size >= 256) {
    start = foldWide(state, p, size);
  } else {
    start = startLanes(state, p);
    p += 64;
    size -= 64;
  }
  __m128i lane0 = start.lane[0];
  __m128i lane1 = start.lane[1];
  __m128i lane2 = start.lane[2];
  __m128i lane3 = start.lane[3];

  const __m128i by64 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k.by64));
  while (size >= 64) {
    lane0 = foldForward(lane0, by64, load128(p));
    lane1 = foldForward(lane1, by64, load128(p + 16));
    lane2 = foldForward(lane2, by64, load128(p + 32));
    lane3 = foldForward(lane3, by64, load128(p + 48));
    p += 64;
    size -= 64;
  }

  // Four lanes into one, then the remaining 16-byte blocks.
  const __m128i by16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k.by16));
  __m128i acc = foldForward(lane0, by16, lane1);
  acc = foldForward(acc, by16, lane2);
  acc = foldForward(acc, by16, lane3);
  while (size >= 16) {
    acc = foldForward(acc, by16, load128(p));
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

bool canFoldWide() {
  static const bool supported = [] {
    __builtin_cpu_init();
    return canFold() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("vpclmulqdq");
  }();
  return supported;
}

#endif

uint32_t crc32Folded(uint32_t crc, const unsigned char* data, size_t size, bool wide) {
#ifdef CHECKSUM_HAVE_CLMUL_PATH
  if (size >= 64) {
    const size_t bulk = size & ~static_cast<size_t>(15);
    crc = ~foldBlocks(~crc, data, bulk, wide);
    data += bulk;
    size -= bulk;
  }
#else
  (void)wide;
#endif
  if (size == 0) return crc;
  return static_cast<uint32_t>(::crc32_z(crc, data, size));
}

}  // namespace

namespace detail {

bool canUse(FoldWidth width) {
#ifdef CHECKSUM_HAVE_CLMUL_PATH
  switch (width) {
    case FoldWidth::None: return true;
    case FoldWidth::Bits128: return canFold();
    case FoldWidth::Bits512: return canFoldWide();
  }
#endif
  return width == FoldWidth::None;
}

uint32_t crc32Update(FoldWidth width, uint32_t crc, const unsigned char* data, size_t size) {
  if (width == FoldWidth::None) return static_cast<uint32_t>(::crc32_z(crc, data, size));
  return crc32Folded(crc, data, size, width == FoldWidth::Bits512);
}

}  // namespace detail

uint32_t crc32Update(uint32_t crc, const unsigned char* data, size_t size) {
#ifdef CHECKSUM_HAVE_CLMUL_PATH
  if (canFold()) return crc32Folded(crc, data, size, canFoldWide());
#endif
  return static_cast<uint32_t>(::crc32_z(crc, data, size));
}

uint32_t crc32Combine(uint32_t first, uint32_t second, uint64_t secondSize) {
#if defined(_WIN32)
  // zlib's lengths are a 32-bit long there. Combining is shifting the first
  // CRC over secondSize zero bytes, then adding the second: the shift is
  // made in steps a long holds.
  constexpr uint64_t kStep = 0x40000000;
  uLong crc = first;
  for (; secondSize > kStep; secondSize -= kStep) crc = ::crc32_combine(crc, 0, static_cast<z_off_t>(kStep));
  return static_cast<uint32_t>(::crc32_combine(crc, second, static_cast<z_off_t>(secondSize)));
#else
  return static_cast<uint32_t>(::crc32_combine64(first, second, static_cast<z_off64_t>(secondSize)));
#endif
}

}  // namespace checksum
