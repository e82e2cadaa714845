// The decoder's building blocks against the check values of the format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blowfish.h"
#include "crc.h"
#include "huffman.h"

namespace {

uint32_t crcOf(const std::string& s) {
  return ace::crcUpdate(ace::kCrcStart, reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

TEST(AceChecksums, MatchTheFormatsCheckValues) {
  EXPECT_EQ(crcOf("123456789"), 0x340BC6D9u);
  EXPECT_EQ(crcOf(""), 0xFFFFFFFFu);
  EXPECT_EQ(crcOf("42"), 0xCDDB4F77u);
  const std::string body = "123456789";
  EXPECT_EQ(ace::headerCrc(reinterpret_cast<const unsigned char*>(body.data()), body.size()), 0xC6D9u);
}

// A stable sort gives other codes to equal widths; real archives then fail.
TEST(AceHuffman, PackerSortIsReproducedExactly) {
  std::vector<uint8_t> keys = {1, 0, 0, 1, 2, 0, 0};
  std::vector<uint16_t> vals = {0, 1, 2, 3, 4, 5, 6};
  ace::packerSortDescending(keys, vals);
  EXPECT_EQ(keys, (std::vector<uint8_t>{2, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(vals, (std::vector<uint16_t>{4, 0, 3, 5, 6, 2, 1}));
}

TEST(AceBlowfish, KeyAndCipherMatchTheTestVectors) {
  uint32_t key[5];
  ace::BlowfishCbc::deriveKey("123456789", key);
  const uint32_t expected[5] = {0xB70ECB9Cu, 0xC63C99E5u, 0xF1E50085u, 0x4E0246FEu, 0x3571369Eu};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(key[i], expected[i]) << i;

  unsigned char block[16];
  for (int i = 0; i < 16; ++i) block[i] = static_cast<unsigned char>(i);
  ace::BlowfishCbc("123456789").decrypt(block, sizeof block);
  const unsigned char plain[16] = {0x9C, 0xF0, 0xFC, 0x67, 0x56, 0x02, 0x2A, 0xF9,
                                   0x86, 0xB4, 0xBF, 0xFC, 0xC6, 0xB5, 0xEC, 0x13};
  EXPECT_EQ(std::vector<unsigned char>(block, block + 16), std::vector<unsigned char>(plain, plain + 16));

  ace::BlowfishCbc chain("123456789");
  unsigned char ff[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  chain.decrypt(ff, 8);
  const unsigned char ffPlain[8] = {0xB7, 0x77, 0x46, 0x40, 0x35, 0x2E, 0x65, 0x72};
  EXPECT_EQ(std::vector<unsigned char>(ff, ff + 8), std::vector<unsigned char>(ffPlain, ffPlain + 8));
  unsigned char c7[8] = {0xC7, 0xC7, 0xC7, 0xC7, 0xC7, 0xC7, 0xC7, 0xC7};
  chain.decrypt(c7, 8);
  const unsigned char c7Plain[8] = {0x65, 0x45, 0x05, 0xC4, 0xA5, 0x85, 0x29, 0xBC};
  EXPECT_EQ(std::vector<unsigned char>(c7, c7 + 8), std::vector<unsigned char>(c7Plain, c7Plain + 8));
}

}  // namespace
