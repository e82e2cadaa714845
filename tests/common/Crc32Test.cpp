// The one CRC-32: the check values everyone publishes, and zlib's answer on
// random data for every way the bulk can be folded, at every length and
// alignment around the folding steps (64 and 256 bytes) and when a run is
// continued from a CRC part-way.

#include "common/crc32.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using checksum::detail::FoldWidth;

const char* WidthName(FoldWidth Width) {
  switch (Width) {
    case FoldWidth::None: return "zlib only";
    case FoldWidth::Bits128: return "128-bit folding";
    case FoldWidth::Bits512: return "512-bit folding";
  }
  return "?";
}

std::vector<unsigned char> RandomBytes(size_t Size, unsigned Seed) {
  std::mt19937 Random(Seed);
  std::vector<unsigned char> Bytes(Size);
  for (auto& B : Bytes) B = static_cast<unsigned char>(Random());
  return Bytes;
}

uint32_t Zlib(uint32_t Crc, const unsigned char* Data, size_t Size) {
  return static_cast<uint32_t>(::crc32_z(Crc, Data, Size));
}

class Crc32Folding : public ::testing::TestWithParam<FoldWidth> {
protected:
  void SetUp() override {
    if (!checksum::detail::canUse(GetParam())) GTEST_SKIP() << "this processor has no " << WidthName(GetParam());
  }
  uint32_t Crc(uint32_t Start, const unsigned char* Data, size_t Size) const {
    return checksum::detail::crc32Update(GetParam(), Start, Data, Size);
  }
};

TEST_P(Crc32Folding, GivesTheCheckValues) {
  const std::string Long(1000, 'a');
  const struct {
    std::string Text;
    uint32_t Expected;
  } Rows[] = {
      {"", 0x00000000u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(32, '\0'), 0x190A55ADu},
      {std::string(32, '\xFF'), 0xFF6CAB0Bu},
      {Long, Zlib(0, reinterpret_cast<const unsigned char*>(Long.data()), Long.size())},
  };
  for (const auto& Row : Rows)
    EXPECT_EQ(Crc(0, reinterpret_cast<const unsigned char*>(Row.Text.data()), Row.Text.size()), Row.Expected)
        << Row.Text.size() << " bytes";
}

// A wrong constant or a lost tail shows at some length or alignment only.
TEST_P(Crc32Folding, AgreesWithZlibAtEveryLengthAndAlignment) {
  const std::vector<unsigned char> Bytes = RandomBytes(4096 + 64, 1);
  for (size_t Offset = 0; Offset < 64; Offset += 7)
    for (size_t Size = 0; Size <= 1300; ++Size) {
      const unsigned char* Data = Bytes.data() + Offset;
      ASSERT_EQ(Crc(0, Data, Size), Zlib(0, Data, Size)) << Size << " bytes at offset " << Offset;
    }
  for (const size_t Size : {2048u, 4095u, 4096u})
    EXPECT_EQ(Crc(0, Bytes.data() + 3, Size), Zlib(0, Bytes.data() + 3, Size)) << Size << " bytes";
}

TEST_P(Crc32Folding, ContinuesFromACrcLikeZlib) {
  const std::vector<unsigned char> Bytes = RandomBytes(3 << 20, 2);
  const uint32_t Whole = Zlib(0, Bytes.data(), Bytes.size());
  EXPECT_EQ(Crc(0, Bytes.data(), Bytes.size()), Whole);
  for (const size_t Split : {size_t{1}, size_t{63}, size_t{255}, size_t{257}, size_t{1} << 20, Bytes.size() - 5}) {
    const uint32_t First = Crc(0, Bytes.data(), Split);
    EXPECT_EQ(Crc(First, Bytes.data() + Split, Bytes.size() - Split), Whole) << "split at " << Split;
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, Crc32Folding,
                         ::testing::Values(FoldWidth::None, FoldWidth::Bits128, FoldWidth::Bits512),
                         [](const auto& Info) {
                           std::string Name = WidthName(Info.param);
                           for (char& C : Name)
                             if (C == ' ' || C == '-') C = '_';
                           return Name;
                         });

// What callers get is the widest way this processor offers, and the same CRC.
TEST(Crc32, TheDefaultWayAgreesWithZlib) {
  const std::vector<unsigned char> Bytes = RandomBytes(100000, 3);
  EXPECT_EQ(checksum::crc32Update(0, Bytes.data(), Bytes.size()), Zlib(0, Bytes.data(), Bytes.size()));
}

}  // namespace
