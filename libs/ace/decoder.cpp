/*
 * Turns an entry's packed bits back into file bytes through a ring window that keeps its contents
 * from one call to the next. decode() picks plain LZ77 or the blocked method, where mode switches
 * inside the symbol stream choose the filter or engine for what follows. Both use runLz77(), which
 * writes into the window and returns a count; the caller then takes that many bytes back out
 * before the ring can overwrite them. total_ counts every byte ever put in the window, and total_
 * & mask_ is the write position, so window sizes must be powers of two.
 */
#include "ace/decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ace/modes.h"

namespace ace {

namespace {

constexpr int kMainSymbols = 284;
constexpr int kLengthSymbols = 255;
// A code description may give a code to one symbol past its alphabet. As
// a main symbol (284) it means nothing; as a length symbol (255) the packer
// writes it for the longest matches (255 plus the match's base).
constexpr int kValidMainSymbols = kMainSymbols;
constexpr int kValidLengthSymbols = kLengthSymbols + 1;
constexpr int kMaxCodeWidth = 11;
constexpr int kBlockCountBits = 15;
// Main symbols below 256 are literal bytes, 256 to 259 reuse one of the last four distances, 260
// to 282 give the bit width of a new distance, and 283 switches the mode.
constexpr int kFirstHistoryMatch = 256;
constexpr int kFirstDistanceWidth = 260;
constexpr int kModeSwitchSymbol = 283;
constexpr int kMinimumDictionaryBits = 10;
constexpr int kMaximumDictionaryBits = 22;
// Below this the window would be smaller than one decoding round (a
// quarter of the window, see soft limits) plus a DELTA block.
constexpr size_t kMinimumWindow = size_t{1} << 19;
// How many bytes the SOUND and PIC engines produce between two hand-overs.
constexpr size_t kEngineRound = size_t{1} << 16;

}  // namespace

void Decoder::FreeBytes::operator()(unsigned char* bytes) const noexcept { std::free(bytes); }

Decoder::Decoder() = default;
Decoder::~Decoder() = default;

// Grows the window but never shrinks it, so history survives an entry with a smaller dictionary.
// 15 bits ask for 32768 bytes and get the minimum of 524288.
void Decoder::reserveDictionary(int dictionaryBits) {
  if (dictionaryBits < kMinimumDictionaryBits || dictionaryBits > kMaximumDictionaryBits) corrupt();
  const size_t wanted = std::max(size_t{1} << dictionaryBits, kMinimumWindow);
  if (windowSize_ >= wanted) return;
  std::unique_ptr<unsigned char[], FreeBytes> grown(static_cast<unsigned char*>(std::calloc(wanted, 1)));
  if (!grown) throw std::bad_alloc();
  // Keep the history in order at its place in the larger ring.
  const size_t keep = static_cast<size_t>(std::min<uint64_t>(total_, windowSize_));
  // A byte's slot depends on its absolute position, so each one is placed again under the new
  // mask. A first allocation has nothing to keep and skips the loop.
  for (uint64_t at = total_ - keep; at < total_; ++at) grown[at & (wanted - 1)] = window_[at & mask_];
  window_ = std::move(grown);
  windowSize_ = wanted;
  mask_ = wanted - 1;
}

// The two code tables come first, then the number of symbols they serve. A count of 0 is legal:
// runLz77() then reads another header.
void Decoder::readBlockHeader(BitReader& bits) {
  main_.read(bits, kMainSymbols, kMaxCodeWidth, kValidMainSymbols);
  lengths_.read(bits, kLengthSymbols, kMaxCodeWidth, kValidLengthSymbols);
  symbolsLeft_ = bits.read(kBlockCountBits);
}

void Decoder::copyMatch(size_t distance, size_t length) {
  const uint64_t reach = std::min<uint64_t>(total_, windowSize_);
  // Until the ring has filled once, a match can reach back only over bytes really written, not
  // into the zeroed rest.
  if (distance > reach) corrupt();
  unsigned char* w = window_.get();
  size_t dst = static_cast<size_t>(total_ & mask_);
  size_t src = static_cast<size_t>((total_ - distance) & mask_);
  total_ += length;
  if (distance >= length && dst + length <= windowSize_ && src + length <= windowSize_) {
    std::memcpy(w + dst, w + src, length);
    return;
  }
  // Going byte by byte lets a match read what it has just written: distance 1 with length 5
  // repeats the last byte five times. Both positions wrap on their own.
  while (length-- > 0) {
    w[dst] = w[src];
    dst = (dst + 1) & mask_;
    src = (src + 1) & mask_;
  }
}

// Stops at soft between symbols, so the last match may overshoot it, but hard is never passed. A
// mode switch ends the run early with the bytes made so far, which still belong to the old mode.
// symbolsLeft_ carries an unfinished block into the next call.
size_t Decoder::runLz77(BitReader& bits, size_t soft, size_t hard, bool modesAllowed, ModeRecord* modeSwitch) {
  size_t produced = 0;
  unsigned char* w = window_.get();
  while (produced < soft && produced < hard) {
    while (symbolsLeft_ == 0) readBlockHeader(bits);
    --symbolsLeft_;
    const int s = main_.decode(bits);
    if (s < kFirstHistoryMatch) {
      w[total_ & mask_] = static_cast<unsigned char>(s);
      ++total_;
      ++produced;
      continue;
    }
    size_t length;
    uint32_t distance;
    if (s < kFirstDistanceWidth) {
      length = static_cast<size_t>(lengths_.decode(bits));
      const int slot = s - kFirstHistoryMatch;
      distance = history_[slot];
      // The reused distance moves to the front: slot 2 of a, b, c, d gives c, a, b, d.
      for (int i = slot; i > 0; --i) history_[i] = history_[i - 1];
      history_[0] = distance;
      length += slot <= 1 ? 2 : 3;
    } else if (s < kModeSwitchSymbol) {
      const int width = s - kFirstDistanceWidth;
      // The top bit is implied, so width 5 reads 4 bits and adds 16, giving 16 to 31. Stored
      // distances are one less than the real ones; copyMatch() gets the 1 added.
      distance = width < 2 ? static_cast<uint32_t>(width) : bits.read(width - 1) + (1u << (width - 1));
      length = static_cast<size_t>(lengths_.decode(bits));
      history_[3] = history_[2];
      history_[2] = history_[1];
      history_[1] = history_[0];
      history_[0] = distance;
      // Farther matches have a longer minimum: length symbol 0 means 2 bytes at stored distance
      // 255, but 3 at 256.
      length += distance <= 255 ? 2 : distance <= 8191 ? 3 : 4;
    } else {
      if (!modesAllowed) corrupt();
      readModeRecord(bits, *modeSwitch);
      return produced;
    }
    if (length > hard - produced) corrupt();
    copyMatch(static_cast<size_t>(distance) + 1, length);
    produced += length;
  }
  return produced;
}

// Hands over the newest count bytes, in two parts when they cross the ring's end. count must not
// exceed the window size.
void Decoder::emitFromWindow(size_t count, OutputSink& sink) {
  if (count == 0) return;
  const size_t start = static_cast<size_t>((total_ - count) & mask_);
  const size_t first = std::min(count, windowSize_ - start);
  sink.put(window_.get() + start, first);
  if (first < count) sink.put(window_.get(), count - first);
}

void Decoder::copyFromWindow(size_t count, std::vector<unsigned char>& out) {
  const size_t start = static_cast<size_t>((total_ - count) & mask_);
  const size_t first = std::min(count, windowSize_ - start);
  const unsigned char* w = window_.get();
  out.insert(out.end(), w + start, w + start + first);
  out.insert(out.end(), w, w + (count - first));
}

void Decoder::appendStored(const unsigned char* data, size_t size) {
  if (windowSize_ == 0) reserveDictionary(kMinimumDictionaryBits);
  // Only the last window's worth can ever be referred to.
  if (size > windowSize_) {
    // Skipped bytes still count in total_, so later distances stay right.
    total_ += size - windowSize_;
    data += size - windowSize_;
    size = windowSize_;
  }
  while (size > 0) {
    const size_t at = static_cast<size_t>(total_ & mask_);
    const size_t n = std::min(size, windowSize_ - at);
    std::memcpy(window_.get() + at, data, n);
    total_ += n;
    data += n;
    size -= n;
  }
}

void Decoder::decode(BitReader& bits, Method method, uint64_t size, OutputSink& sink) {
  if (windowSize_ == 0) reserveDictionary(kMinimumDictionaryBits);
  // Block count and distance history start afresh for each call, while the window and total_ stay,
  // so matches can reach data from earlier calls.
  symbolsLeft_ = 0;
  std::fill(std::begin(history_), std::end(history_), 0u);
  if (method == Method::Blocked) {
    decodeBlocked(bits, size, sink);
    return;
  }
  // A quarter of the window per round leaves room for the last match's overshoot before the bytes
  // are handed over.
  const size_t soft = windowSize_ / 4;
  uint64_t produced = 0;
  while (produced < size) {
    const size_t hard = static_cast<size_t>(std::min<uint64_t>(size - produced, SIZE_MAX));
    const size_t n = runLz77(bits, soft, hard, false, nullptr);
    emitFromWindow(n, sink);
    produced += n;
  }
}

// Each pass first applies a pending switch, then runs the current mode until it yields output or
// meets another switch. DELTA and EXE change only the output, so the window keeps their unfiltered
// bytes for later matches.
void Decoder::decodeBlocked(BitReader& bits, uint64_t size, OutputSink& sink) {
  const size_t soft = windowSize_ / 4;
  uint64_t produced = 0;
  int mode = kModeLz77;
  ModeRecord pending;
  ModeRecord params;  // DELTA and EXE parameters in force
  std::vector<unsigned char> carry;
  std::vector<unsigned char> chunk;
  unsigned deltaLast = 0;
  std::unique_ptr<SoundEngine> sound;
  std::unique_ptr<PicEngine> pic;

  auto emit = [&](std::vector<unsigned char>& bytes) {
    if (bytes.size() > size - produced) corrupt();
    if (!bytes.empty()) sink.put(bytes.data(), bytes.size());
    produced += bytes.size();
  };

  while (produced < size) {
    if (pending.present) {
      // A record repeating the current mode keeps the running engine and its state; a sound engine
      // is still told that a new block starts.
      if (pending.mode != mode) {
        if (isSoundMode(pending.mode)) sound = std::make_unique<SoundEngine>(pending.mode);
        if (pending.mode == kModePic) pic = std::make_unique<PicEngine>(bits);
      }
      if (isSoundMode(pending.mode)) sound->restartBlock();
      if (pending.mode == kModeDelta || pending.mode == kModeExe) params = pending;
      mode = pending.mode;
      pending.present = false;
    }
    const uint64_t left = size - produced;
    if (mode != kModeExe && !carry.empty()) {
      // EXE bytes held back for a following EXE chunk go out as they are
      // when another mode follows.
      emit(carry);
      carry.clear();
      continue;
    }
    switch (mode) {
      case kModeLz77: {
        const size_t hard = static_cast<size_t>(std::min<uint64_t>(left, SIZE_MAX));
        const size_t n = runLz77(bits, soft, hard, true, &pending);
        emitFromWindow(n, sink);
        produced += n;
        break;
      }
      case kModeExe: {
        ExeFilter filter(params.exeMode, produced, [&](const unsigned char* d, size_t n) {
          if (n > size - produced) corrupt();
          sink.put(d, n);
          produced += n;
        });
        filter.feed(carry.data(), carry.size());
        carry.clear();
        for (;;) {
          // Bytes the filter holds are decoded but not yet counted in produced. With 100 bytes to
          // go and 4 held, 96 remain to be decoded.
          const uint64_t undecoded = size - produced - filter.held();
          if (undecoded == 0) {
            filter.finish(true);
            break;
          }
          const size_t n =
              runLz77(bits, soft, static_cast<size_t>(std::min<uint64_t>(undecoded, SIZE_MAX)), true, &pending);
          chunk.clear();
          copyFromWindow(n, chunk);
          filter.feed(chunk.data(), chunk.size());
          if (pending.present) {
            // The held bytes open the next EXE round if the new record is EXE again.
            carry = filter.finish(false);
            break;
          }
        }
        break;
      }
      case kModeDelta: {
        const size_t blockLength = static_cast<size_t>(params.deltaLength);
        chunk.clear();
        while (chunk.size() < blockLength) {
          ModeRecord inside;
          const size_t room = blockLength - chunk.size();
          // Soft and hard are both the room left, so no match may cross the block's end.
          const size_t n = runLz77(bits, room, room, true, &inside);
          copyFromWindow(n, chunk);
          if (inside.present) {
            if (pending.present) corrupt();  // a second switch in one block
            pending = inside;
            // A switch before the block's first byte means there is no block; a later one waits in
            // pending until the block is complete.
            if (chunk.empty()) break;
          }
        }
        if (chunk.empty()) break;
        if (blockLength > left) corrupt();
        for (auto& b : chunk) {
          // Each byte is a difference from the one before, modulo 256, and the sum runs on across
          // blocks: after 10, the bytes 5 and 255 give 15 and 14.
          b = static_cast<unsigned char>(b + deltaLast);
          deltaLast = b;
        }
        const size_t stride = static_cast<size_t>(params.deltaDistance);
        const size_t plane = blockLength / stride;
        std::vector<unsigned char> out(blockLength);
        for (size_t j = 0; j < plane; ++j) {
          // The block stores its planes one after another; this interleaves them. With length 6
          // and stride 2, a0 a1 a2 b0 b1 b2 becomes a0 b0 a1 b1 a2 b2.
          for (size_t k = 0; k < stride; ++k) out[j * stride + k] = chunk[k * plane + j];
        }
        emit(out);
        break;
      }
      case kModePic:
      case kModeSound8:
      case kModeSound16:
      case kModeSound32A:
      case kModeSound32B: {
        chunk.clear();
        if (mode == kModePic) {
          pic->run(bits, static_cast<size_t>(std::min<uint64_t>(left, kEngineRound)), chunk, pending);
          // Only the file's end cuts a row.
          if (chunk.size() > left) chunk.resize(static_cast<size_t>(left));
        } else {
          // Sound is asked for in multiples of 4 bytes: with 10 left it may make 8, and the last 2
          // must come from another mode.
          const uint64_t whole = left / 4 * 4;
          if (whole == 0) corrupt();  // the engine could never finish the file
          sound->run(bits, static_cast<size_t>(std::min<uint64_t>(whole, kEngineRound)), chunk, pending);
        }
        // Engine output bypasses runLz77(), so it is added to the window here for later matches to
        // refer to.
        appendStored(chunk.data(), chunk.size());
        emit(chunk);
        break;
      }
      default:
        corrupt();
    }
  }
}

}  // namespace ace
