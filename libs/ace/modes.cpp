/*
 * Reads the records that switch between block modes and rebuilds executable, sound and picture
 * data. The sound and picture engines append to the caller's buffer until a limit is reached or
 * the stream announces a switch, which fills the mode record. Their predictors learn from each
 * decoded value, so data must be decoded strictly in stream order and the state kept between
 * calls. The executable filter instead works on bytes already decoded and passes them to its
 * output callback.
 */
#include "ace/modes.h"

#include <cstdlib>

#include "common/little_endian.h"

namespace ace {

namespace {

constexpr int kModeBits = 8;
constexpr int kDeltaDistanceBits = 8;
constexpr int kDeltaLengthBits = 17;
constexpr int kExeModeBits = 8;
constexpr int kLastMode = kModePic;
constexpr unsigned char kCall = 0xE8;
constexpr unsigned char kJump = 0xE9;

constexpr int kSoundSymbols = 289;
// The symbol past the alphabet (289) decodes as its formula says: a
// residual code of 257 (unzig gives 127), or 111 after a zero run.
constexpr int kValidSoundSymbols = kSoundSymbols + 1;
constexpr int kSoundMaxWidth = 10;
constexpr int kSoundSwitch = 288;
constexpr int kSoundRunSymbols = 32;
constexpr int kBlockCountBits = 15;

constexpr int kPicWidthRice = 12;
constexpr int kPicPlanesRice = 2;
// Far beyond any picture a packer writes, small enough to stay harmless.
constexpr uint32_t kPicMaxWidth = 1u << 20;
constexpr uint32_t kPicMaxPlanes = 64;
constexpr uint32_t kRiceMaximum = 1u << 20;

int signedByte(int v) { return static_cast<int8_t>(static_cast<uint8_t>(v & 0xFF)); }

int bitLength(uint32_t v) {
  int n = 0;
  while (v != 0) {
    ++n;
    v >>= 1;
  }
  return n;
}

// The k low bits come first, then a one bit for each further 2^k, ended by a zero bit. With k = 2,
// low bits 3 and then 1, 1, 0 give 3 + 4 + 4 = 11. The maximum ends an overlong run of ones before
// the sum can overflow.
uint32_t readRice(BitReader& bits, int k) {
  uint32_t v = k ? bits.readLong(k) : 0;
  while (bits.read(1) == 1) {
    v += 1u << k;
    if (v > kRiceMaximum) corrupt();
  }
  return v;
}

// Even values are non-negative and odd ones negative: 0, 1, 2, 3 become 0, -1, 1, -2.
int readRiceSigned(BitReader& bits, int k) {
  const uint32_t v = readRice(bits, k);
  return (v & 1) == 0 ? static_cast<int>(v >> 1) : -static_cast<int>(v >> 1) - 1;
}

}  // namespace

void readModeRecord(BitReader& bits, ModeRecord& record) {
  record = ModeRecord{};
  record.present = true;
  record.mode = static_cast<int>(bits.read(kModeBits));
  if (record.mode > kLastMode) corrupt();
  if (record.mode == kModeDelta) {
    record.deltaDistance = static_cast<int>(bits.read(kDeltaDistanceBits));
    record.deltaLength = static_cast<int>(bits.read(kDeltaLengthBits));
    // Packers never write these; the block could not be de-interleaved.
    if (record.deltaDistance == 0 || record.deltaLength == 0 || record.deltaLength % record.deltaDistance != 0) {
      corrupt();
    }
  } else if (record.mode == kModeExe) {
    record.exeMode = static_cast<int>(bits.read(kExeModeBits));
  }
}

// Turns absolute branch targets back into relative ones by subtracting the opcode's position: a
// call at 0x64 holding 0x1064 becomes 0x1000.
void ExeFilter::feed(const unsigned char* data, size_t size) {
  held_.insert(held_.end(), data, data + size);
  unsigned char* c = held_.data();
  const size_t length = held_.size();
  // An opcode is handled only when four bytes follow it, so a operand split between two feeds
  // waits in held_. Stepping over the operand keeps its bytes from being taken for opcodes.
  while (scan_ + 4 < length) {
    const size_t i = scan_;
    const uint32_t pos = static_cast<uint32_t>(base_ + i);
    if (c[i] == kCall && exeMode_ != 0) {
      le::put32(c + i + 1, le::get32(c + i + 1) - pos);
      scan_ += 5;
    } else if (c[i] == kCall || c[i] == kJump) {  // a jump always has 16 bits
      le::put16(c + i + 1, static_cast<uint16_t>(le::get16(c + i + 1) - pos));
      scan_ += 3;
    } else {
      ++scan_;
    }
  }
  // Everything before the scan position is final.
  if (scan_ > 0) {
    out_(held_.data(), scan_);
    held_.erase(held_.begin(), held_.begin() + static_cast<ptrdiff_t>(scan_));
    // base_ advances by what was erased, so positions stay the same across feeds.
    base_ += scan_;
    scan_ = 0;
  }
}

// Hands out the held tail unconverted. Unless the file ends, bytes from the first opcode after the
// first held byte go back to the caller: 90 E8 12 outputs 90 and returns E8 12.
std::vector<unsigned char> ExeFilter::finish(bool endsFile) {
  std::vector<unsigned char> carry;
  size_t keep = held_.size();
  if (!endsFile) {
    for (size_t p = scan_ + 1; p < held_.size(); ++p) {
      if (held_[p] == kCall || held_[p] == kJump) {
        keep = p;
        break;
      }
    }
  }
  if (keep > 0) out_(held_.data(), keep);
  carry.assign(held_.begin() + static_cast<ptrdiff_t>(keep), held_.end());
  held_.clear();
  scan_ = 0;
  return carry;
}

// ---------------------------------------------------------------- SOUND

SoundEngine::SoundEngine(int mode) : mode_(mode) {
  channels_ = mode == kModeSound8 ? 1 : mode == kModeSound16 ? 2 : 3;
  state_.resize(static_cast<size_t>(channels_));
  models_.resize(static_cast<size_t>(3 * channels_));
}

int SoundEngine::decodeSymbol(BitReader& bits, int model) {
  // One count covers the symbols of all channels, and every model is read anew with it. A count of
  // zero leads straight to the next set of models.
  while (symbolsLeft_ == 0) {
    for (auto& m : models_) m.read(bits, kSoundSymbols, kSoundMaxWidth, kValidSoundSymbols);
    symbolsLeft_ = bits.read(kBlockCountBits);
  }
  --symbolsLeft_;
  return models_[static_cast<size_t>(model)].decode(bits);
}

// Returns 0 to 255, or -1 for a mode switch. State 0 reads a value or a run code, state 2 is
// inside a run of zeros and reads nothing, and state 1 reads the one value after a run with the
// channel's third model.
int SoundEngine::residual(BitReader& bits, int channel) {
  Channel& ch = state_[static_cast<size_t>(channel)];
  auto unzig = [](int v) { return (v & 1) != 0 ? 255 - (v >> 1) : v >> 1; };
  int code = 0;
  if (ch.state != 2) {
    code = decodeSymbol(bits, 3 * channel + (ch.state == 0 ? ch.adaptUse : 2));
    if (code == kSoundSwitch) return -1;
  }
  if (ch.state == 0) {
    if (code >= kSoundRunSymbols) {
      const int v = code - kSoundRunSymbols;
      // The running sum loses about an eighth per value: 40 followed by 6 gives 35 + 6 = 41, which
      // selects the second model.
      ch.adaptCount = ((ch.adaptCount * 7) >> 3) + v;
      ch.adaptUse = ch.adaptCount > 40 ? 1 : 0;
      return unzig(v);
    }
    ch.state = 2;
    ch.runLeft = code;
  } else if (ch.state == 1) {
    ch.state = 0;
    return unzig(code);
  }
  // The call that reads the run code already yields a zero, so code 3 makes four zeros.
  if (ch.runLeft == 0) {
    ch.state = 1;
  } else {
    --ch.runLeft;
  }
  return 0;
}

namespace {
int predictedSample(const SoundEngine::Channel& ch) {
  return ((8 * ch.lastSample + ch.coef[0] * ch.dcnt[0] + ch.coef[1] * ch.dcnt[1] + ch.coef[2] * ch.dcnt[2] +
           ch.coef[3] * ch.dcnt[3]) >> 3) & 0xFF;
}
}  // namespace

// Compares the bit costs of both predictors; a tie goes to the filter.
int SoundEngine::base(const Channel& ch) { return ch.pcnt[0] > ch.pcnt[1] ? ch.lastSample : predictedSample(ch); }

int SoundEngine::channelOf(int mode, size_t index) {
  static constexpr int kChannelOf[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 2}, {1, 0, 2, 0}};
  return kChannelOf[mode - kModeSound8][index & 3];
}

unsigned char SoundEngine::predictAndUpdate(Channel& ch, int residual) {
  auto q = [](int t) { return bitLength(static_cast<uint32_t>(std::abs(signedByte(t)))); };
  const int predicted = predictedSample(ch);
  // The sample must be formed before any update, since base() depends on the costs and last sample
  // changed below.
  const int out = (residual + base(ch)) & 0xFF;
  const int s = signedByte(out);

  ++ch.bytes;
  const int pd = signedByte(predicted - s) * 8;
  // Each pair of sums holds the error had coefficient k been one lower or one higher; err[8] is
  // the error with no change.
  for (int k = 0; k < 4; ++k) {
    ch.err[2 * k] += std::abs(pd - ch.dcnt[k]);
    ch.err[2 * k + 1] += std::abs(pd + ch.dcnt[k]);
  }
  ch.err[8] += std::abs(pd);
  const int delta = signedByte(s - ch.lastSample);
  ch.pcnt[0] += q(pd >> 3);
  ch.pcnt[1] += q(ch.lastSample - s);
  ch.lastSample = s;
  // Every 32 samples the cheapest choice moves a single coefficient by one step; ties go to the
  // lowest index.
  if ((ch.bytes & 31) == 0) {
    int best = 0;
    for (int k = 1; k < 9; ++k) {
      if (ch.err[k] < ch.err[best]) best = k;
    }
    for (int& e : ch.err) e = 0;
    if (best != 8) {
      const int k = best >> 1;
      if ((best & 1) == 0) {
        if (ch.coef[k] >= -16) --ch.coef[k];
      } else {
        if (ch.coef[k] <= 16) ++ch.coef[k];
      }
    }
    // Subtracting the previous window's cost leaves that of the latest 256 samples, so the
    // comparison covers them and those since.
    if ((ch.bytes & 255) == 0) {
      for (int k = 0; k < 2; ++k) {
        ch.pcnt[k] -= ch.pcntLast[k];
        ch.pcntLast[k] = ch.pcnt[k];
      }
    }
  }
  // Shifted oldest first. dcnt[0] is the latest difference and the others are differences of
  // differences, so dcnt[1] needs the old dcnt[0].
  ch.dcnt[3] = ch.dcnt[2];
  ch.dcnt[2] = ch.dcnt[1];
  ch.dcnt[1] = delta - ch.dcnt[0];
  ch.dcnt[0] = delta;
  return static_cast<unsigned char>(out);
}

void SoundEngine::run(BitReader& bits, size_t limit, std::vector<unsigned char>& out, ModeRecord& modeSwitch) {
  for (size_t n = 0; n < limit; ++n) {
    const int channel = channelOf(mode_, index_);
    const int r = residual(bits, channel);
    if (r < 0) {
      readModeRecord(bits, modeSwitch);
      return;
    }
    out.push_back(predictAndUpdate(state_[static_cast<size_t>(channel)], r));
    // index_ outlives the call, so the next one resumes at the right channel.
    ++index_;
  }
}

// ---------------------------------------------------------------- PIC

namespace {

int quantise(int v) {
  if (v <= -21) return -4;
  if (v <= -7) return -3;
  if (v <= -3) return -2;
  if (v <= -1) return -1;
  if (v == 0) return 0;
  if (v <= 2) return 1;
  if (v <= 6) return 2;
  if (v <= 20) return 3;
  return 4;
}

int errorWeight(int t) {
  const int s = signedByte(t);
  return bitLength(static_cast<uint32_t>(s >= 0 ? 2 * s : -2 * s - 1));
}

}  // namespace

PicEngine::PicEngine(BitReader& bits) {
  const uint32_t width = readRice(bits, kPicWidthRice);
  const uint32_t planes = readRice(bits, kPicPlanesRice);
  if (planes == 0 || planes > kPicMaxPlanes || width > kPicMaxWidth) corrupt();
  width_ = width;
  planes_ = planes;
  model0_.resize(kContexts);
  model1_.resize(kContexts);
  // The zeroed padding of planes_ bytes serves reads past the last pixel and, by wrapping, those
  // before the first.
  prev_.assign(width_ + planes_, 0);
}

// Expresses a pixel relative to the plane before it, centred on 128; producePixel undoes it. For
// kind 2, self 120 and ref 160 give 128 + 120 - 110 = 138.
int PicEngine::mapNeighbour(int kind, int self, int ref) {
  if (kind == 0) return self;
  if (kind == 1) return (128 + self - ref) & 0xFF;
  return (128 + self - ((ref * 11) >> 4)) & 0xFF;
}

int PicEngine::producePixel(int kind, int x, int ref) {
  if (kind == 0) return x;
  if (kind == 1) return (x + ref - 128) & 0xFF;
  return (x + ((ref * 11) >> 4) - 128) & 0xFF;
}

// Each gradient falls into one of nine steps, so the index runs from 0 to 364. Gradients of
// opposite sign share a context: steps 2, -1, 0 and -2, 1, 0 both give 153.
int PicEngine::contextIndex(int a, int b, int c, int d) {
  return std::abs(81 * quantise(d - a) + 9 * quantise(a - c) + quantise(c - b));
}

// Counting first keeps the divisor above zero. The result is the bit length of the mean error: 30
// over 6 pixels gives 5, so 3 bits.
int PicEngine::riceParameter(Context& c) {
  ++c.used;
  return bitLength(static_cast<uint32_t>(c.avg / c.used));
}

// a is the pixel above, b the one to the left and cc the one above left. The predictor and Rice
// parameter come from earlier pixels of this context; learning follows only after the value is
// known.
int PicEngine::decodePixel(BitReader& bits, Context& c, int a, int b, int cc) {
  const int preds[4] = {a, b, (a + b) >> 1, (a + b - cc) & 0xFF};
  const int k = riceParameter(c);
  const int e = readRiceSigned(bits, k);
  const int x = (preds[c.predictor] + e) & 0xFF;
  learn(c, e, x, preds);
  return x;
}

void PicEngine::learn(Context& c, int e, int x, const int preds[4]) {
  c.avg += std::abs(e);
  // Halving sum and count together keeps the mean but gives recent errors more weight.
  if (c.used == 128) {
    c.used = 64;
    c.avg >>= 1;
  }
  int best = 0;
  bool halve = false;
  for (int i = 0; i < 4; ++i) {
    c.errs[i] += errorWeight(x - preds[i]);
    if (c.errs[i] < c.errs[best]) best = i;
    if (c.errs[i] > 127) halve = true;
  }
  // Takes effect at the context's next pixel.
  c.predictor = best;
  if (halve) {
    for (int& v : c.errs) v >>= 1;
  }
}

// Planes are decoded one after another, because a later plane refers to the pixel just before it
// in the same row. The first plane is always coded directly and has its own contexts; the others
// share a set.
void PicEngine::decodeRow(BitReader& bits) {
  const size_t padded = width_ + planes_;
  row_.assign(padded, 0);
  for (size_t p = 0; p < planes_; ++p) {
    int kind = 0;
    std::vector<Context>* ctx = &model0_;
    if (p != 0) {
      kind = static_cast<int>(bits.read(2));
      if (kind == 3) corrupt();
      ctx = &model1_;
    }
    const int start = kind == 0 ? 0 : 128;
    int a = start, b = start, c = start, x = start;
    int d = mapNeighbour(kind, prev_[p], prev_[p > 0 ? p - 1 : padded - 1]);
    for (size_t col = p; col < width_; col += planes_) {
      c = a;
      a = d;
      b = x;
      // Reads one pixel ahead in the row above; the next step turns it into a.
      d = mapNeighbour(kind, prev_[col + planes_], prev_[col + planes_ - 1]);
      x = decodePixel(bits, (*ctx)[static_cast<size_t>(contextIndex(a, b, c, d))], a, b, c);
      row_[col] = static_cast<unsigned char>(producePixel(kind, x, row_[col > 0 ? col - 1 : padded - 1]));
    }
  }
  prev_.swap(row_);
}

// A one bit precedes each row and a zero bit a mode record. Rows are never split, so the output
// may pass the limit: width 300 and limit 500 add 600 bytes.
void PicEngine::run(BitReader& bits, size_t limit, std::vector<unsigned char>& out, ModeRecord& modeSwitch) {
  size_t added = 0;
  while (added < limit) {
    if (bits.read(1) == 0) {
      readModeRecord(bits, modeSwitch);
      return;
    }
    decodeRow(bits);
    out.insert(out.end(), prev_.begin(), prev_.begin() + static_cast<ptrdiff_t>(width_));
    added += width_;
  }
}

}  // namespace ace
