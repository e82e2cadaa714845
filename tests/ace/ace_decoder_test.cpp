// The decoder's building blocks against the check values of the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "ace/ace_error.h"
#include "ace/blowfish.h"
#include "ace/crc.h"
#include "ace/huffman.h"
#include "ace/modes.h"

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

// Damaged code descriptions: each must be refused as it is built, before a
// table entry is written past the table's end.
TEST(AceHuffman, DamagedTablesAreRefused) {
  const struct {
    const char* Fault;
    std::vector<uint8_t> Widths;
    int MaxWidth;
  } Rows[] = {
      {"over-subscribed by one entry", {1, 1, 2}, 2},
      {"over-subscribed by half the table", {1, 1, 1}, 3},
      {"over-subscribed by many short codes", {2, 2, 2, 2, 2, 2, 2, 2}, 11},
      {"width above the longest", {1, 12}, 11},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Fault);
    std::vector<uint8_t> Widths = R.Widths;
    ace::HuffmanCode Code;
    EXPECT_THROW(Code.build(Widths, static_cast<int>(Widths.size()), R.MaxWidth), ace::Failure);
  }
}

// The picture model, against values worked out by hand from the format's
// formulas: mapD, produce, the context number, the Rice parameter and the
// predictor choice. The test writer predicts with this same code, so only
// fixed answers can tell a changed formula.
TEST(AcePicModel, MatchesHandWorkedValues) {
  using Pic = ace::PicEngine;
  const struct {
    int Kind, Self, Ref, Mapped;
  } Maps[] = {
      {0, 100, 200, 100},
      {1, 100, 200, 28},   // 128 + 100 - 200
      {2, 100, 200, 91},   // 128 + 100 - (2200 >> 4 = 137)
      {2, 0, 255, 209},    // 128 - (2805 >> 4 = 175), mod 256
      {2, 255, 16, 116},   // 128 + 255 - 11, mod 256
  };
  for (const auto& M : Maps) {
    SCOPED_TRACE(testing::Message() << "kind " << M.Kind << " self " << M.Self << " ref " << M.Ref);
    EXPECT_EQ(Pic::mapNeighbour(M.Kind, M.Self, M.Ref), M.Mapped);
    EXPECT_EQ(Pic::producePixel(M.Kind, M.Mapped, M.Ref), M.Self);
  }
  EXPECT_EQ(Pic::producePixel(2, 10, 255), 57);  // 10 + 175 - 128

  const struct {
    int A, B, C, D, Context;  // |81*Q(D-A) + 9*Q(A-C) + Q(C-B)|
  } Contexts[] = {
      {0, 0, 0, 0, 0},
      {10, 0, 0, 40, 351},     // 81*4 + 9*3 + 0
      {50, 60, 51, 30, 255},   // |81*-3 + 9*-1 + -3|
      {0, 255, 255, 255, 288},  // 81*4 + 9*-4 + 0
      {3, 4, 1, 4, 88},        // 81*1 + 9*1 + -2
      {100, 0, 50, 200, 364},  // 81*4 + 9*4 + 4, the largest
  };
  for (const auto& C : Contexts) {
    SCOPED_TRACE(testing::Message() << C.A << " " << C.B << " " << C.C << " " << C.D);
    EXPECT_EQ(Pic::contextIndex(C.A, C.B, C.C, C.D), C.Context);
  }

  // A fresh context: avg 4, used 0. First pixel: 4/1 -> k = 3; second: 4/2 -> 2
  // (before learning); after learning e = -3 avg is 7.
  Pic::Context Ctx;
  EXPECT_EQ(Pic::riceParameter(Ctx), 3);
  const int Preds[4] = {100, 110, 105, 120};  // A=100, B=110, C=90
  Pic::learn(Ctx, -3, 97, Preds);
  // W(97-100)=W(-3)=bits(5)=3, W(-13)=bits(25)=5, W(-8)=bits(15)=4, W(-23)=bits(45)=6
  EXPECT_EQ(Ctx.avg, 7);
  EXPECT_EQ((std::vector<int>(Ctx.errs, Ctx.errs + 4)), (std::vector<int>{3, 5, 4, 6}));
  EXPECT_EQ(Ctx.predictor, 0);
  EXPECT_EQ(Pic::riceParameter(Ctx), 2);  // 7/2 = 3 -> 2 bits
  // X = 110 with A's prediction 100 (e = 10): W(10)=5, W(0)=0, W(5)=4, W(-10)=5.
  Pic::learn(Ctx, 10, 110, Preds);
  EXPECT_EQ((std::vector<int>(Ctx.errs, Ctx.errs + 4)), (std::vector<int>{8, 5, 8, 11}));
  EXPECT_EQ(Ctx.predictor, 1);
  EXPECT_EQ(Ctx.avg, 17);
}

// The sound predictor, against values worked out by hand from the format's
// formulas.
TEST(AceSoundModel, MatchesHandWorkedValues) {
  using Sound = ace::SoundEngine;
  // Which channel each byte of a 4-byte group belongs to, per mode.
  EXPECT_EQ(Sound::channelOf(ace::kModeSound8, 3), 0);
  EXPECT_EQ(Sound::channelOf(ace::kModeSound16, 5), 1);
  EXPECT_EQ(Sound::channelOf(ace::kModeSound32A, 3), 2);
  EXPECT_EQ(Sound::channelOf(ace::kModeSound32B, 0), 1);
  EXPECT_EQ(Sound::channelOf(ace::kModeSound32B, 2), 2);

  // The prediction: (8*last + sum coef*dcnt) >> 3 (arithmetic), mod 256;
  // the last sample instead when pcnt[0] > pcnt[1].
  Sound::Channel P;
  P.lastSample = 20;
  const int Coef[4] = {1, -2, 3, 0}, Dcnt[4] = {8, -4, 2, 7};
  std::copy_n(Coef, 4, P.coef);
  std::copy_n(Dcnt, 4, P.dcnt);
  EXPECT_EQ(Sound::base(P), 22);  // (160 + 8 + 8 + 6) >> 3 = 182 >> 3
  P.pcnt[0] = 5;
  P.pcnt[1] = 3;
  EXPECT_EQ(Sound::base(P), 20);
  Sound::Channel N;
  N.lastSample = -3;
  N.coef[0] = 2;
  N.dcnt[0] = -7;
  EXPECT_EQ(Sound::base(N), 251);  // (-24 - 14) >> 3 = -5

  // Two bytes through a fresh channel.
  Sound::Channel C;
  EXPECT_EQ(Sound::predictAndUpdate(C, 10), 10);  // predicted 0
  EXPECT_EQ(C.lastSample, 10);
  EXPECT_EQ((std::vector<int>(C.dcnt, C.dcnt + 4)), (std::vector<int>{10, 10, 0, 0}));
  EXPECT_EQ((std::vector<int>(C.err, C.err + 9)), (std::vector<int>(9, 80)));  // |pd| = |(0-10)*8|
  EXPECT_EQ((std::vector<int>(C.pcnt, C.pcnt + 2)), (std::vector<int>{4, 4}));  // Q(-10) = 4
  EXPECT_EQ(Sound::predictAndUpdate(C, 5), 15);   // predicted 80 >> 3 = 10
  EXPECT_EQ((std::vector<int>(C.dcnt, C.dcnt + 4)), (std::vector<int>{5, -5, 10, 0}));
  // pd = (10 - 15) * 8 = -40: err[2k] += |-40 - dcnt[k]|, err[2k+1] += |-40 + dcnt[k]|
  EXPECT_EQ((std::vector<int>(C.err, C.err + 9)), (std::vector<int>{130, 110, 130, 110, 120, 120, 120, 120, 120}));
  EXPECT_EQ((std::vector<int>(C.pcnt, C.pcnt + 2)), (std::vector<int>{7, 7}));  // Q(-5) = 3

  // Every 32nd byte the coefficient of the smallest error moves: an odd
  // index raises it, an even one lowers it, within -17..17.
  Sound::Channel Up;
  Up.bytes = 31;
  std::fill(std::begin(Up.err), std::end(Up.err), 100);
  Up.err[5] = 0;
  Sound::predictAndUpdate(Up, 0);
  EXPECT_EQ((std::vector<int>(Up.coef, Up.coef + 4)), (std::vector<int>{0, 0, 1, 0}));
  EXPECT_EQ((std::vector<int>(Up.err, Up.err + 9)), (std::vector<int>(9, 0)));
  Sound::Channel Down;
  Down.bytes = 31;
  std::fill(std::begin(Down.err), std::end(Down.err), 100);
  Down.err[2] = 0;
  Down.coef[1] = -17;
  Sound::predictAndUpdate(Down, 0);
  EXPECT_EQ(Down.coef[1], -17);
  // Every 256th byte the counts are taken relative to the last window.
  Sound::Channel Window;
  Window.bytes = 255;
  Window.pcnt[0] = 10;
  Window.pcnt[1] = 20;
  Window.pcntLast[0] = 3;
  Window.pcntLast[1] = 4;
  Sound::predictAndUpdate(Window, 0);
  EXPECT_EQ((std::vector<int>(Window.pcnt, Window.pcnt + 2)), (std::vector<int>{7, 16}));
  EXPECT_EQ((std::vector<int>(Window.pcntLast, Window.pcntLast + 2)), (std::vector<int>{7, 16}));
  EXPECT_EQ(Window.coef[0], -1);  // all errors 0: index 0 wins and lowers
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
