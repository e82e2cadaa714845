#include "platform/Crc32.h"

#include <array>

namespace {
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> Table{};
  for (uint32_t N = 0; N < 256; ++N) {
    uint32_t C = N;
    for (int K = 0; K < 8; ++K) C = (C & 1) ? 0xEDB88320u ^ (C >> 1) : C >> 1;
    Table[N] = C;
  }
  return Table;
}
constexpr auto kTable = MakeTable();
}  // namespace

uint32_t Crc32(uint32_t Crc, const void* Data, size_t Size) {
  const auto* P = static_cast<const unsigned char*>(Data);
  Crc = ~Crc;
  while (Size--) Crc = kTable[(Crc ^ *P++) & 0xFF] ^ (Crc >> 8);
  return ~Crc;
}
