/*
 * Builds ACE archives along two paths that share the Huffman code description, the header layout
 * and the symbol alphabet. write() takes entries held in memory, turns them into tokens with
 * Matcher and the mode coders, packs them with writeTokens, optionally encrypts them, and cuts the
 * result into volumes. The streaming path splits that work: packLz77 codes one input descriptor
 * into an output descriptor and reports its size and checksum, and writePacked later copies such
 * ready data into volumes behind their headers. Tokens are gathered a block at a time because a
 * block's codes, built from its symbol counts, go out ahead of its symbols. Headers come before
 * their data too, so packed sizes and checksums must be known before a volume is written.
 */
#include "tools/writers/ace_writer.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <queue>
#include <stdexcept>

#include "ace/blowfish.h"
#include "ace/crc.h"
#include "ace/huffman.h"
#include "common/little_endian.h"
#include "ace/modes.h"
#include "ace/volume_names.h"

namespace acew {

namespace {

// The format's symbols, models and channels are counted in ints; an index
// of a table is never negative.
template <class Vector>
decltype(auto) element(Vector& v, int i) {
  return v[static_cast<size_t>(i)];
}

// Symbols 0 to 255 are literal bytes, 256 to 259 repeat one of the four latest distances, 260 plus
// a bit width starts an explicit distance, and 283 is a mode switch. Explicit widths must
// therefore stay at 22 or below, or they would run into the mode switch.
constexpr int kMainSymbols = 284;
constexpr int kLengthSymbols = 255;
constexpr int kMaxWidth = 11;
// The largest count that the 15-bit field in front of a block's symbols can hold.
constexpr int kMaxBlockSymbols = 32767;
// The largest length that fits the 17-bit field of a delta record.
constexpr int kMaxDeltaLength = (1 << 17) - 1;
// The hash covers three bytes, so a shorter match is not found by the search.
constexpr int kMinMatch = 3;
// The length code describes 255 symbols, yet the packer also codes symbol
// 255 (one past them) for the longest matches: 255 plus the match's base
// gives 257..259 bytes.
constexpr size_t kLastLengthSymbol = kLengthSymbols;
constexpr int kLengthCodeSymbols = kLengthSymbols + 1;
// 255 plus the largest base, 4, gives 259. Matches coded with a smaller base are cut to 257 or 258
// bytes before they are written.
constexpr int kMaxMatch = static_cast<int>(kLastLengthSymbol) + 4;
// Bounds the work on repetitive data, where one chain can hold a very large number of positions.
constexpr int kChainLimit = 64;

// Gathers bits from the top of a 32-bit word downwards and stores the words little-endian. Putting
// a single 1 bit gives the word 0x80000000, stored as the bytes 00 00 00 80.
class BitWriter {
 public:
  // Takes 0 to 32 bits and ignores higher bits of value. Fewer than 32 bits are pending between
  // calls, so the 64-bit accumulator has room for a full 32 more.
  void put(uint32_t value, int bits) {
    if (bits == 0) return;
    acc_ = acc_ << bits | (value & ((uint64_t{1} << bits) - 1));
    n_ += bits;
    while (n_ >= 32) {
      words_.push_back(static_cast<uint32_t>(acc_ >> (n_ - 32)));
      n_ -= 32;
      acc_ &= (uint64_t{1} << n_) - 1;
    }
  }
  // Pads the last word with zero bits on a copy of the words, so the writer itself is unchanged by
  // the call. The result's length is a multiple of four.
  std::string bytes() {
    std::vector<uint32_t> w = words_;
    if (n_ > 0) w.push_back(static_cast<uint32_t>(acc_ << (32 - n_)));
    std::string out(w.size() * 4, '\0');
    for (size_t i = 0; i < w.size(); ++i) le::put32(reinterpret_cast<unsigned char*>(&out[4 * i]), w[i]);
    return out;
  }

 private:
  std::vector<uint32_t> words_;
  uint64_t acc_ = 0;
  int n_ = 0;
};

// Code lengths of a Huffman code for the counts, no longer than limit.
std::vector<uint8_t> huffmanWidths(std::vector<uint32_t> counts, int limit) {
  int used = 0;
  for (auto c : counts) used += c != 0;
  // Two symbols at least: a lone symbol gets its code from the reader.
  for (size_t s = 0; used < 2 && s < counts.size(); ++s) {
    // Gives an unused symbol the count 1 until two symbols are in use. Counts of {5, 0, 0} become
    // {5, 1, 0}, which yields the widths {1, 1, 0}.
    if (counts[s] == 0) {
      counts[s] = 1;
      ++used;
    }
  }
  // Builds the tree and, if its deepest leaf exceeds the limit, halves the counts and builds it
  // again. Rounding up keeps a used symbol at 1 or more, so none loses its code. Repeated halving
  // evens the counts out until the tree is nearly balanced: 290 equal counts need at most 9 bits,
  // which is within the limits of 10 and 11 used here.
  for (;;) {
    struct Node {
      uint64_t weight;
      int index;
    };
    auto cmp = [](const Node& a, const Node& b) { return a.weight > b.weight; };
    std::priority_queue<Node, std::vector<Node>, decltype(cmp)> queue(cmp);
    std::vector<int> parent;
    // Leaves take the node numbers 0, 1, 2 and on in symbol order, and inner nodes follow. leafOf
    // relies on that numbering to lead from a leaf back to its symbol.
    for (size_t s = 0; s < counts.size(); ++s) {
      if (counts[s] != 0) {
        queue.push({counts[s], static_cast<int>(parent.size())});
        parent.push_back(-1);
      }
    }
    std::vector<int> leafOf;
    for (size_t s = 0; s < counts.size(); ++s)
      if (counts[s] != 0) leafOf.push_back(static_cast<int>(s));
    while (queue.size() > 1) {
      Node a = queue.top();
      queue.pop();
      Node b = queue.top();
      queue.pop();
      const int id = static_cast<int>(parent.size());
      parent.push_back(-1);
      element(parent, a.index) = id;
      element(parent, b.index) = id;
      queue.push({a.weight + b.weight, id});
    }
    std::vector<uint8_t> widths(counts.size(), 0);
    int longest = 0;
    for (size_t leaf = 0; leaf < leafOf.size(); ++leaf) {
      int depth = 0;
      // The number of steps up to the root, whose parent is -1, is the code's length.
      for (int at = static_cast<int>(leaf); element(parent, at) != -1; at = element(parent, at)) ++depth;
      element(widths, leafOf[leaf]) = static_cast<uint8_t>(depth);
      longest = std::max(longest, depth);
    }
    if (longest <= limit) return widths;
    for (auto& c : counts)
      if (c != 0) c = (c + 1) / 2;
  }
}

// The codes the reader assigns to these widths.
std::vector<uint32_t> codesOf(const std::vector<uint8_t>& widths, int maxWidth) {
  std::vector<uint8_t> keys = widths;
  std::vector<uint16_t> vals(widths.size());
  for (size_t k = 0; k < vals.size(); ++k) vals[k] = static_cast<uint16_t>(k);
  // Sorts the widths and carries the symbol numbers along. The order left among equal widths
  // decides which symbol gets which code, so another sort, even a correct one, could give codes
  // that the reader does not share.
  ace::packerSortDescending(keys, vals);
  size_t used = 0;
  while (used < keys.size() && keys[used] != 0) ++used;
  std::vector<uint32_t> codes(widths.size(), 0);
  uint32_t filled = 0;
  // Walks from the shortest code to the longest, giving each symbol a run of slots in a table of
  // 2^maxWidth. With widths {1, 2, 2} and maxWidth 11, the runs start at 0, 1024 and 1536, so the
  // codes are 0, 10 and 11 in binary. Going shortest first keeps each start aligned to its run's
  // size, so the shift drops only zero bits.
  for (size_t k = used; k-- > 0;) {
    const size_t s = vals[k];
    codes[s] = filled >> (maxWidth - widths[s]);
    filled += 1u << (maxWidth - widths[s]);
  }
  return codes;
}

// Bits kept in order, to be written later in the stream.
struct BitList {
  // SOUND and PIC bits are made before the token stream around them has its Huffman codes. They
  // wait here as pairs of value and bit count, and writeTokens puts them out behind the mode
  // switch.
  std::vector<std::pair<uint32_t, int>> bits;
  void put(uint32_t value, int count) { bits.emplace_back(value, count); }
};

// Widths and codes are both indexed by symbol. A symbol that was not counted has width 0 and would
// be written as no bits at all, so count exactly the symbols that will be put. Sink can be
// BitWriter, StreamBitWriter or BitList.
struct Code {
  std::vector<uint8_t> widths;
  std::vector<uint32_t> codes;
  template <class Sink>
  void put(Sink& w, int symbol) const {
    w.put(element(codes, symbol), element(widths, symbol));
  }
};

// Writes the code description the reader's read_code expects and returns
// the code.
template <class Sink>
Code writeCode(Sink& w, const std::vector<uint32_t>& counts, int maxWidth) {
  Code code;
  code.widths = huffmanWidths(counts, maxWidth);
  code.codes = codesOf(code.widths, maxWidth);
  // Widths run from 0 to maxWidth, which is maxWidth + 1 values; differences between them are
  // taken modulo this number.
  const int upper = maxWidth + 1;
  w.put(static_cast<uint32_t>(counts.size() - 1), 9);
  w.put(0, 4);  // lower
  w.put(static_cast<uint32_t>(upper), 4);
  // Width code: every symbol 4 bits long.
  std::vector<uint8_t> smallWidths(static_cast<size_t>(upper) + 1, 4);
  // Each of the upper + 1 width symbols gets length 4, written in a 3-bit field. That is 13
  // symbols for a limit of 11 and 12 for a limit of 10, within the 16 codes that 4 bits allow.
  for (int i = 0; i <= upper; ++i) w.put(4, 3);
  const std::vector<uint32_t> smallCodes = codesOf(smallWidths, 7);
  int previous = 0;
  for (uint8_t width : code.widths) {
    // The difference from the previous symbol's width, brought into 0 to upper - 1. With upper 12,
    // going from width 3 to width 1 gives -2, written as 10; adding 10 to 3 modulo 12 leads back
    // to 1.
    const int delta = ((width - previous) % upper + upper) % upper;
    w.put(element(smallCodes, delta), 4);
    previous = width;
  }
  return code;
}

struct Token {
  int symbol = 0;
  int length = -1;      // length symbol, when there is one
  // One less than the real distance, so 0 means the byte just before.
  uint32_t distance = 0;
  int width = 0;        // explicit distance's bit width
  std::vector<std::pair<uint32_t, int>> record;  // a mode record's fields
};

// LZ77 over a growing window shared by every entry of a solid archive.
class Matcher {
 public:
  explicit Matcher(size_t dictionary) : dictionary_(dictionary) {}
  // Forgets the bytes, the hash chains and the recent distances, so that a following entry cannot
  // refer to an earlier one. write() calls it before each non-empty entry of an archive that is
  // not solid.
  void reset() {
    window_.clear();
    head_.clear();
    prev_.clear();
    std::fill(std::begin(history_), std::end(history_), 0u);
  }
  // Clears the recent distances but keeps the window. In a solid archive a compressed entry may
  // still match earlier entries, but it starts with four zero distances.
  void resetHistory() { std::fill(std::begin(history_), std::end(history_), 0u); }

  // Bytes that enter the window without LZ77 (stored entries, SOUND).
  void absorb(const std::string& bytes) {
    // The bytes are linked into the hash chains so that later entries or segments can match them.
    // The last two positions have no full three-byte prefix yet and stay out of the chains.
    const size_t start = window_.size();
    window_ += bytes;
    prev_.resize(window_.size(), SIZE_MAX);
    for (size_t at = start; at < window_.size(); ++at) insert(at);
  }

  // Tokens for bytes, which enter the window; no match passes their end.
  void encode(const std::string& bytes, std::vector<Token>& out) {
    const size_t start = window_.size();
    // All the bytes enter the window before coding starts, so a match may overlap the position
    // being coded: in a run of one letter, distance 1 can give a long match.
    window_.insert(window_.end(), bytes.begin(), bytes.end());
    prev_.resize(window_.size(), SIZE_MAX);
    const size_t end = window_.size();
    size_t at = start;
    while (at < end) {
      size_t bestLength = 0, bestDistance = 0;
      if (at + kMinMatch <= end) {
        size_t candidate = lookup(at);
        for (int chain = 0; candidate != SIZE_MAX && chain < kChainLimit; ++chain) {
          const size_t distance = at - candidate;
          // A chain runs from the newest position to the oldest, so every further candidate would
          // be farther away still.
          if (distance > dictionary_) break;
          size_t length = 0;
          const size_t room = std::min<size_t>(kMaxMatch, end - at);
          while (length < room && window_[candidate + length] == window_[at + length]) ++length;
          // Only a strictly longer match replaces the best one. On a tie the nearer candidate
          // stays, and its smaller distance takes no more bits.
          if (length > bestLength) {
            bestLength = length;
            bestDistance = distance;
          }
          candidate = prev_[candidate];
        }
      }
      // Without a match this wraps to 0xFFFFFFFF. The value goes unused, because a best length of
      // 0 fails the test below.
      const uint32_t d = static_cast<uint32_t>(bestDistance - 1);
      // The shortest length that can be coded grows with the distance. A 3-byte match at d = 9000
      // has base 4, so its first byte goes out as a literal instead.
      const int base = d <= 255 ? 2 : d <= 8191 ? 3 : 4;
      Token t;
      if (bestLength >= kMinMatch && bestLength >= static_cast<size_t>(base)) {
        int slot = -1;
        for (int s = 0; s < 4; ++s) {
          if (history_[s] == d && bestLength >= static_cast<size_t>(s <= 1 ? 2 : 3)) {
            slot = s;
            break;
          }
        }
        // The length code ends at 255 above each kind's base.
        const size_t historyBase = slot <= 1 ? 2 : 3;
        if (slot >= 0) {
          bestLength = std::min<size_t>(bestLength, kLastLengthSymbol + historyBase);
          t.symbol = 256 + slot;
          t.length = static_cast<int>(bestLength) - (slot <= 1 ? 2 : 3);
          // Moves the reused distance to the front and shifts down those before it. With {10, 20,
          // 30, 40} and slot 2, the list becomes {30, 10, 20, 40}. The reader has to keep the same
          // list, so the order matters for correct output.
          for (int i = slot; i > 0; --i) history_[i] = history_[i - 1];
          history_[0] = d;
        } else {
          int width = 0;
          while ((d >> width) != 0) ++width;
          t.symbol = 260 + width;
          t.width = width;
          t.distance = d;
          // Cuts the match to what the length code can express, 255 plus the base, before the
          // length symbol is derived. Bytes cut off are coded by the next tokens.
          bestLength = std::min(bestLength, kLastLengthSymbol + static_cast<size_t>(base));
          t.length = static_cast<int>(bestLength) - base;
          history_[3] = history_[2];
          history_[2] = history_[1];
          history_[1] = history_[0];
          history_[0] = d;
        }
        for (size_t k = 0; k < bestLength; ++k) insert(at + k);
        at += bestLength;
      } else {
        t.symbol = static_cast<unsigned char>(window_[at]);
        insert(at);
        ++at;
      }
      out.push_back(std::move(t));
    }
  }

 private:
  static constexpr int kHashBits = 16;
  uint32_t hashAt(size_t at) const {
    const uint32_t v = (static_cast<uint32_t>(static_cast<unsigned char>(window_[at])) << 16) ^
                       (static_cast<uint32_t>(static_cast<unsigned char>(window_[at + 1])) << 8) ^
                       static_cast<unsigned char>(window_[at + 2]);
    return (v * 2654435761u) >> (32 - kHashBits);
  }
  size_t lookup(size_t at) {
    // reset() leaves the table empty and it is allocated again on first use, so both lookup and
    // insert have to check for that.
    if (head_.empty()) head_.assign(size_t{1} << kHashBits, SIZE_MAX);
    return head_[hashAt(at)];
  }
  void insert(size_t at) {
    // hashAt reads three bytes, so positions too close to the end are not linked.
    if (at + 3 > window_.size()) return;
    if (head_.empty()) head_.assign(size_t{1} << kHashBits, SIZE_MAX);
    const uint32_t h = hashAt(at);
    prev_[at] = head_[h];
    head_[h] = at;
  }

  size_t dictionary_;
  std::string window_;
  // The newest position for each hash value, with SIZE_MAX for none. Different prefixes can share
  // a hash, so a candidate counts only after its bytes are compared.
  std::vector<size_t> head_;
  // Runs parallel to window_: for each position, the previous one with the same hash. It must be
  // resized whenever the window grows, before insert is called.
  std::vector<size_t> prev_;
  uint32_t history_[4] = {0, 0, 0, 0};
};

Token modeSwitch(std::vector<std::pair<uint32_t, int>> record) {
  Token t;
  t.symbol = 283;
  t.record = std::move(record);
  return t;
}

// Works in two passes per block: count the symbols, write both code descriptions and the symbol
// count, then write the symbols. The length code is written even if the block has no match;
// huffmanWidths then makes up two symbols for it. No tokens give an empty string.
std::string writeTokens(const std::vector<Token>& tokens) {
  BitWriter w;
  for (size_t first = 0; first < tokens.size();) {
    const size_t last = std::min(tokens.size(), first + kMaxBlockSymbols);
    std::vector<uint32_t> mainCounts(kMainSymbols, 0), lengthCounts(kLengthCodeSymbols, 0);
    for (size_t i = first; i < last; ++i) {
      ++element(mainCounts, tokens[i].symbol);
      if (tokens[i].length >= 0) ++element(lengthCounts, tokens[i].length);
    }
    const Code main = writeCode(w, mainCounts, kMaxWidth);
    const Code lengths = writeCode(w, lengthCounts, kMaxWidth);
    w.put(static_cast<uint32_t>(last - first), 15);
    for (size_t i = first; i < last; ++i) {
      const Token& t = tokens[i];
      main.put(w, t.symbol);
      // A mode record follows its symbol as raw fields. For SOUND and PIC it also carries the
      // engine's whole output.
      if (t.symbol == 283) {
        for (auto [v, n] : t.record) w.put(v, n);
        continue;
      }
      // An explicit distance's top bit is implied by its width and left out. For d = 5 the width
      // is 3 and the symbol 263, and only 5 - 4 = 1 is written, in 2 bits. Widths 0 and 1 need no
      // further bits.
      if (t.symbol >= 260 && t.width >= 2) w.put(t.distance - (1u << (t.width - 1)), t.width - 1);
      if (t.length >= 0) lengths.put(w, t.length);
    }
    first = last;
  }
  return w.bytes();
}

// Relative CALL/JMP targets made absolute, as the packer does before LZ77.
std::string exeForward(const std::string& data, uint64_t base, int exeMode) {
  std::string out = data;
  auto* c = reinterpret_cast<unsigned char*>(out.data());
  size_t i = 0;
  // Stops while fewer than five bytes remain, for the three-byte form as well, so the last four
  // bytes are not changed as operands of their own.
  while (i + 4 < out.size()) {
    const uint32_t pos = static_cast<uint32_t>(base + i);
    // With exeMode set, E8 has a 32-bit operand; otherwise E8, like E9 in both cases, has a 16-bit
    // one. An E8 at position 0x100 with the operand 0x20 gets 0x120. The operand is then skipped,
    // so its bytes are not mistaken for opcodes.
    if (c[i] == 0xE8 && exeMode != 0) {
      le::put32(c + i + 1, le::get32(c + i + 1) + pos);
      i += 5;
    } else if (c[i] == 0xE8 || c[i] == 0xE9) {
      le::put16(c + i + 1, static_cast<uint16_t>(le::get16(c + i + 1) + pos));
      i += 3;
    } else {
      ++i;
    }
  }
  return out;
}

constexpr int kSoundSymbols = 289;
constexpr int kSoundMaxWidth = 10;
constexpr int kSoundSwitch = 288;
constexpr int kSoundRunSymbols = 32;
// One past the alphabet: residual code 257, which gives the same residual
// as 254 (127). Written for every such residual, so round trips cover it.
constexpr int kSoundPastAlphabet = kSoundSymbols;
constexpr int kSoundPastAlphabetCode = kSoundPastAlphabet - kSoundRunSymbols;
constexpr int kSoundCodeOf127 = 254;

// The SOUND engine's bits for data, ending with a switch back to LZ77
// unless the data ends the entry. Only plain residuals, no zero runs.
std::vector<std::pair<uint32_t, int>> soundBits(const std::string& data, int mode, bool switchAfter) {
  using Engine = ace::SoundEngine;
  const int channels = mode == ace::kModeSound8 ? 1 : mode == ace::kModeSound16 ? 2 : 3;
  std::vector<Engine::Channel> state(static_cast<size_t>(channels));
  // Per channel, a fading sum of the recent residual codes and the model that it selects.
  std::vector<int> adaptCount(static_cast<size_t>(channels), 0), adaptUse(static_cast<size_t>(channels), 0);
  std::vector<std::pair<int, int>> symbols;  // model, symbol
  for (size_t i = 0; i < data.size(); ++i) {
    const int c = Engine::channelOf(mode, i);
    const int residual = (static_cast<unsigned char>(data[i]) - Engine::base(element(state, c))) & 0xFF;
    // Folds signed residuals so that small ones of either sign get small codes: 0 gives 0, -1
    // (255) gives 1, 1 gives 2, 127 gives 254 and -128 gives 255.
    int v = residual <= 127 ? 2 * residual : 2 * (255 - residual) + 1;
    if (v == kSoundCodeOf127) v = kSoundPastAlphabetCode;
    // The model comes from earlier symbols only, since a reader must choose it before it knows
    // this one. The sum is updated afterwards.
    symbols.emplace_back(3 * c + element(adaptUse, c), v + kSoundRunSymbols);
    // Keeps seven eighths of the old sum and adds the new code; above 40 the channel's second
    // model takes over. A steady code of 8 gives 8, 15, 21, 26, 30, 34, 37, 40, 43, so the tenth
    // symbol is the first to use it.
    element(adaptCount, c) = ((element(adaptCount, c) * 7) >> 3) + v;
    element(adaptUse, c) = element(adaptCount, c) > 40 ? 1 : 0;
    Engine::predictAndUpdate(element(state, c), residual);
  }
  if (switchAfter) {
    // The switch takes the place of the next byte, so it is coded with the model of the channel
    // which that byte would have had.
    const int c = Engine::channelOf(mode, data.size());
    symbols.emplace_back(3 * c + element(adaptUse, c), kSoundSwitch);
  }
  // A segment is written as one block, so its bytes and the closing switch together must fit the
  // 15-bit count.
  if (symbols.size() > kMaxBlockSymbols) throw std::runtime_error("SOUND segment too long for the writer");
  std::vector<std::vector<uint32_t>> counts(static_cast<size_t>(3 * channels),
                                            std::vector<uint32_t>(kSoundPastAlphabet + 1, 0));
  for (auto [model, symbol] : symbols) ++element(element(counts, model), symbol);
  BitList out;
  std::vector<Code> codes;
  // Codes are written for three models per channel, though only the first two receive symbols
  // here. The third still gets a valid code, as huffmanWidths fills in two symbols.
  for (const auto& c : counts) codes.push_back(writeCode(out, c, kSoundMaxWidth));
  out.put(static_cast<uint32_t>(symbols.size()), 15);
  for (auto [model, symbol] : symbols) element(codes, model).put(out, symbol);
  if (switchAfter) out.put(0, 8);  // back to LZ77
  return out.bits;
}

// Writes the low k bits first, then v >> k as that many ones, ended by a zero. For v = 13 and k =
// 2 that is 01, then 1110.
void putRice(BitList& out, uint32_t v, int k) {
  if (k > 0) out.put(v & ((1u << k) - 1), k);
  for (uint32_t q = v >> k; q > 0; --q) out.put(1, 1);
  out.put(0, 1);
}

// The PIC engine's bits for rows of data, ending with a switch back to
// LZ77 unless the data ends the entry.
std::vector<std::pair<uint32_t, int>> picBits(const std::string& data, size_t width, size_t planes, bool switchAfter) {
  using Pic = ace::PicEngine;
  BitList out;
  putRice(out, static_cast<uint32_t>(width), 12);
  putRice(out, static_cast<uint32_t>(planes), 2);
  std::vector<Pic::Context> model0(Pic::kContexts), model1(Pic::kContexts);
  // One group of planes beyond the row, which stays zero. It serves as the neighbour to the right
  // of the last pixel and, through index padded - 1, as the byte before the first one.
  const size_t padded = width + planes;
  std::vector<int> prev(padded, 0);
  // The width test matters, as a width of 0 would leave row * width at 0 for ever. The data must
  // consist of whole rows, because the body reads a full row each time.
  for (size_t row = 0; width > 0 && row * width < data.size(); ++row) {
    // A 1 bit announces a further row; after the last row a 0 bit ends the picture if another
    // segment follows.
    out.put(1, 1);
    std::vector<int> cur(padded, 0);
    for (size_t col = 0; col < width; ++col) cur[col] = static_cast<unsigned char>(data[row * width + col]);
    for (size_t p = 0; p < planes; ++p) {
      int kind = 0;
      auto* ctx = &model0;
      if (p != 0) {
        // The kind follows from row and plane and not from the data: the second plane takes kinds
        // 1, 2, 0, 1 and so on down the rows. The first plane has kind 0, writes no kind field and
        // uses its own set of contexts.
        kind = static_cast<int>((row + p) % 3);
        out.put(static_cast<uint32_t>(kind), 2);
        ctx = &model1;
      }
      const int start = kind == 0 ? 0 : 128;
      int a = start, b = start, c = start, x = start;
      int d = Pic::mapNeighbour(kind, prev[p], prev[p > 0 ? p - 1 : padded - 1]);
      // Within one plane, a is the value above, b the one to the left, c above left and d above
      // right. Each step shifts them along, and only d is fetched anew from the previous row.
      for (size_t col = p; col < width; col += planes) {
        c = a;
        a = d;
        b = x;
        d = Pic::mapNeighbour(kind, prev[col + planes], prev[col + planes - 1]);
        Pic::Context& context = element(*ctx, Pic::contextIndex(a, b, c, d));
        const int preds[4] = {a, b, (a + b) >> 1, (a + b - c) & 0xFF};
        const int k = Pic::riceParameter(context);
        // The byte in the kind's own domain: produce() gives the pixel back.
        const int ref = cur[col > 0 ? col - 1 : padded - 1];
        // Kind 1 codes the difference from the byte before, and kind 2 the difference from eleven
        // sixteenths of it, both moved up by 128. For a byte of 100 after 96, kind 1 gives 132,
        // and kind 2 gives 100 - 66 + 128 = 162.
        const int wanted = kind == 0   ? cur[col]
                           : kind == 1 ? (cur[col] - ref + 128) & 0xFF
                                       : (cur[col] - ((ref * 11) >> 4) + 128) & 0xFF;
        // Taken modulo 256 and read as a signed byte, so a raw difference of 200 becomes -56. The
        // next line folds the sign: 0, -1, 1, -2 become 0, 1, 2, 3.
        const int e = static_cast<int8_t>(static_cast<uint8_t>((wanted - preds[context.predictor]) & 0xFF));
        putRice(out, static_cast<uint32_t>(e >= 0 ? 2 * e : -2 * e - 1), k);
        x = wanted;
        // The context learns only after the value is written, because its predictor and Rice
        // parameter had to come from its earlier state.
        Pic::learn(context, e, x, preds);
      }
    }
    prev = cur;
  }
  if (switchAfter) {
    out.put(0, 1);
    out.put(0, 8);  // back to LZ77
  }
  return out.bits;
}

std::string packEntry(const Entry& e, Matcher& matcher) {
  const std::string content = contentOf(e);
  if (e.method == 0) {
    matcher.absorb(content);  // a solid history still holds it
    return content;
  }
  // The window stays, so a solid archive can match across entries, but the recent distances start
  // afresh. Stored entries return before this point.
  matcher.resetHistory();
  std::vector<Token> tokens;
  if (e.method == 1) {
    matcher.encode(content, tokens);
    return writeTokens(tokens);
  }
  uint64_t offset = 0;
  // Carries over from one delta block to the next, and also across other segments of the same
  // entry.
  unsigned deltaLast = 0;
  bool first = true;
  bool backInLz77 = false;  // a SOUND block ended with a switch to LZ77
  for (size_t index = 0; index < e.segments.size(); ++index) {
    const Segment& s = e.segments[index];
    const bool last = index + 1 == e.segments.size();
    if (s.mode == Mode::Lz77) {
      // An entry starts in LZ77 mode, and the bits of a SOUND or PIC segment already end with the
      // switch back. An explicit switch is needed only after EXE, delta or another LZ77 segment.
      if (!first && !backInLz77) tokens.push_back(modeSwitch({{0, 8}}));
      matcher.encode(s.data, tokens);
    } else if (s.mode >= Mode::Sound8) {
      // The bits of these engines can close only with a switch to mode 0, so no other mode may
      // follow directly.
      if (!last && e.segments[index + 1].mode != Mode::Lz77) throw std::runtime_error("SOUND must be followed by LZ77");
      Token t = modeSwitch({{static_cast<uint32_t>(s.mode), 8}});
      const auto bits = s.mode == Mode::Pic
                            ? picBits(s.data, static_cast<size_t>(s.picWidth), static_cast<size_t>(s.picPlanes), !last)
                            : soundBits(s.data, static_cast<int>(s.mode), !last);
      t.record.insert(t.record.end(), bits.begin(), bits.end());
      tokens.push_back(std::move(t));
      matcher.absorb(s.data);  // the engine's output enters the history
    } else if (s.mode == Mode::Exe) {
      tokens.push_back(modeSwitch({{2, 8}, {static_cast<uint32_t>(s.exeMode), 8}}));
      // The offset counts the entry's original bytes before this segment, so call targets are
      // relative to the start of the entry.
      matcher.encode(exeForward(s.data, offset, s.exeMode), tokens);
    } else {
      const size_t stride = static_cast<size_t>(s.deltaDistance);
      // The largest multiple of the stride that fits the length field. For stride 3 it is 131070,
      // which keeps a group of bytes from being split between blocks.
      const size_t blockMax = kMaxDeltaLength / stride * stride;
      for (size_t at = 0; at < s.data.size(); at += blockMax) {
        const size_t length = std::min(blockMax, s.data.size() - at);
        const size_t plane = length / stride;
        std::string buf(length, '\0');
        // Regroups the bytes by their place in the group: with stride 3, abcdef becomes adbecf.
        // The segment's length has to be a multiple of the stride for each byte to find its place.
        for (size_t j = 0; j < plane; ++j)
          for (size_t k = 0; k < stride; ++k) buf[k * plane + j] = s.data[at + j * stride + k];
        // Replaces each byte with its difference from the one before it in the regrouped order, so
        // planes that change slowly turn into runs of similar small values.
        for (auto& b : buf) {
          const unsigned original = static_cast<unsigned char>(b);
          b = static_cast<char>(original - deltaLast);
          deltaLast = original;
        }
        tokens.push_back(modeSwitch({{1, 8}, {static_cast<uint32_t>(stride), 8}, {static_cast<uint32_t>(length), 17}}));
        matcher.encode(buf, tokens);
      }
    }
    backInLz77 = s.mode >= Mode::Sound8;
    offset += s.data.size();
    first = false;
  }
  return writeTokens(tokens);
}

std::string mainHeader(const Options& o, bool multi, uint8_t volume) {
  std::string b(27, '\0');
  auto* p = reinterpret_cast<unsigned char*>(b.data());
  le::put16(p + 1, static_cast<uint16_t>((o.solid ? 0x8000 : 0) | (multi ? 0x0800 : 0)));
  std::memcpy(p + 3, "**ACE**", 7);
  p[10] = o.versionExtract;
  p[11] = 20;
  p[12] = 2;
  // The volume's number has one byte, which limits an archive to 256 volumes.
  p[13] = volume;
  le::put32(p + 14, 0x41046F21u);
  return b;
}

// Puts the body's checksum and size, two bytes each, in front. Neither covers these four bytes,
// and the body must be final by now, since a later change would make the checksum wrong.
std::string framed(const std::string& body) {
  std::string h(4, '\0');
  auto* p = reinterpret_cast<unsigned char*>(h.data());
  le::put16(p, ace::headerCrc(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
  le::put16(p + 2, static_cast<uint16_t>(body.size()));
  return h + body;
}

// The length depends only on the name: 4 + 31 bytes plus the name's own. Callers use that to
// measure a header with zero values before they know the piece size. extraFlags carries the marks
// of an entry split between volumes.
std::string fileHeader(const Entry& e, const Options& o, uint16_t extraFlags, uint32_t packed, uint32_t crc) {
  std::string b(31, '\0');
  auto* p = reinterpret_cast<unsigned char*>(b.data());
  p[0] = 1;
  uint16_t flags = 0x0001 | extraFlags;
  if (!e.password.empty()) flags |= 0x4000;
  if (o.solid && !e.directory) flags |= 0x8000;
  le::put16(p + 1, flags);
  le::put32(p + 3, packed);
  le::put32(p + 7, static_cast<uint32_t>(contentOf(e).size()));
  le::put32(p + 11, e.time);
  le::put32(p + 15, e.directory ? 0x10 : e.attributes);
  le::put32(p + 19, crc);
  p[23] = static_cast<unsigned char>(e.directory ? 2 : e.method);
  p[24] = 3;  // the packer's level ("normal"), written for stored entries too
  // Holds the dictionary size as a power of two less 10, so 20 bits (1 MiB) is written as 10.
  // dictionaryBits must be at least 10.
  le::put16(p + 25, static_cast<uint16_t>(o.dictionaryBits - 10));
  le::put16(p + 27, 0x4554);
  le::put16(p + 29, static_cast<uint16_t>(e.name.size()));
  return framed(b + e.name);
}

}  // namespace

// Meant for methods 0 (stored) and 1 (LZ77). With method 2, contentOf takes the content from the
// segments and ignores data.
Entry Entry::file(std::string name, std::string data, int method) {
  Entry e;
  e.name = std::move(name);
  e.data = std::move(data);
  e.method = method;
  return e;
}

Entry Entry::folder(std::string name) {
  Entry e;
  e.name = std::move(name);
  e.directory = true;
  e.attributes = 0x10;
  return e;
}

Entry Entry::blocked(std::string name, std::vector<Segment> segments) {
  Entry e;
  e.name = std::move(name);
  e.method = 2;
  e.segments = std::move(segments);
  return e;
}

std::string contentOf(const Entry& e) {
  if (e.method != 2 || e.directory) return e.data;
  std::string all;
  for (const auto& s : e.segments) all += s.data;
  return all;
}

// The running checksum is used as it is, with no final inversion.
uint32_t aceCrc(const std::string& data) {
  return ace::crcUpdate(ace::kCrcStart, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

// The same size and seed give the same text. The few repeated words make it compress well, and the
// last word may be cut to reach the exact size.
std::string text(size_t size, unsigned seed) {
  static const char* words[] = {"archive ", "volume ", "entry ", "the ", "of ", "installer ", "ACE ",
                                "release\r\n", "data ", "window ", "Huffman ", "solid "};
  std::string out;
  uint32_t x = seed * 2654435761u + 1;
  while (out.size() < size) {
    x = x * 1103515245u + 12345u;
    out += words[(x >> 16) % 12];
  }
  out.resize(size);
  return out;
}

// Repeatable for a given seed, like text(), but with little for LZ77 to match. It keeps the top
// byte of each generator step.
std::string noise(size_t size, unsigned seed) {
  std::string out(size, '\0');
  uint32_t x = seed * 747796405u + 2891336453u;
  for (auto& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

std::vector<std::string> write(const std::string& base, const std::vector<Entry>& entries, const Options& o) {
  const bool multi = o.volumeSize != 0;
  Matcher matcher(size_t{1} << o.dictionaryBits);
  std::vector<std::string> volumes(1, framed(mainHeader(o, multi, 0)));
  for (const Entry& e : entries) {
    std::string packed;
    // Folders and empty files have no packed data and leave the matcher as it was.
    if (!e.directory && !contentOf(e).empty()) {
      if (!o.solid) matcher.reset();
      packed = packEntry(e, matcher);
      if (!e.password.empty()) {
        // The cipher works on 8-byte blocks, so 13 packed bytes are padded to 16. The packed size
        // in the headers includes the padding, and encryption covers the whole entry before it is
        // split.
        packed.resize((packed.size() + 7) / 8 * 8, '\0');
        ace::BlowfishCbc(e.password).encrypt(reinterpret_cast<unsigned char*>(packed.data()), packed.size());
      }
    }
    // Taken over the unpacked, unencrypted content.
    uint32_t crc = e.directory ? 0xFFFFFFFFu : aceCrc(contentOf(e));
    if (e.corruptCrc) crc ^= 0x1;
    size_t at = 0;
    bool continued = false;
    // Runs at least once, so an entry without data still gets its header.
    do {
      const size_t header = fileHeader(e, o, 0, 0, 0).size();
      size_t piece = packed.size() - at;
      if (multi) {
        // Starts a new volume when the header would leave no room for even one byte of data after
        // it.
        if (volumes.back().size() + header >= o.volumeSize) {
          volumes.push_back(framed(mainHeader(o, multi, static_cast<uint8_t>(volumes.size()))));
        }
        const size_t room = o.volumeSize - volumes.back().size() - header;
        piece = std::min(piece, std::max<size_t>(room, 1));
      }
      const bool more = at + piece < packed.size();
      // 0x1000 marks a piece continued from the volume before and 0x2000 one that goes on in the
      // next, so a middle piece carries both.
      const uint16_t flags = static_cast<uint16_t>((continued ? 0x1000 : 0) | (more ? 0x2000 : 0));
      uint32_t pieceCrc = crc;
      if (more && o.pieceCrcs) {
        const std::string content = contentOf(e);
        // The checksum of the share of the content that the pieces so far stand for. If 1000
        // stored bytes are cut after 400, it covers the first 400. For compressed data the share
        // is only proportional. The last piece carries the checksum of the whole content.
        pieceCrc = aceCrc(content.substr(0, content.size() * (at + piece) / packed.size()));
      }
      volumes.back() += fileHeader(e, o, flags, static_cast<uint32_t>(piece), pieceCrc) + packed.substr(at, piece);
      at += piece;
      continued = true;
      if (more) volumes.push_back(framed(mainHeader(o, multi, static_cast<uint8_t>(volumes.size()))));
    } while (at < packed.size());
  }
  std::vector<std::string> paths;
  for (size_t v = 0; v < volumes.size(); ++v) {
    paths.push_back(base + ace::volumeExtension(v, o.upperCaseNames));
    std::ofstream(paths.back(), std::ios::binary) << volumes[v];
  }
  return paths;
}

// The streaming packer works on descriptors: the release build's, on
// Linux so far.
#if !defined(_WIN32)
namespace {

std::string errorText() { return std::strerror(errno); }

// Output through a buffer, to the end of a file.
class FileSink {
 public:
  // Borrows both the descriptor and the path: it does not close the one, and the other must
  // outlive it. Nothing is flushed on destruction, so flush() must be called at the end.
  FileSink(int fd, const std::string& path) : fd_(fd), path_(path) { buffer_.reserve(kSize); }
  void append(const unsigned char* data, size_t size) {
    buffer_.insert(buffer_.end(), data, data + size);
    if (buffer_.size() >= kSize) flush();
  }
  void flush() {
    const unsigned char* p = buffer_.data();
    size_t left = buffer_.size();
    while (left > 0) {
      // A write may take only part of the data or be interrupted by a signal, so the loop goes on
      // with the rest.
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("Cannot write \"" + path_ + "\": " + errorText() + ".");
      p += n;
      left -= static_cast<size_t>(n);
      written_ += static_cast<uint64_t>(n);
    }
    buffer_.clear();
  }
  // Counts buffered bytes too, so the result is the same before and after a flush.
  uint64_t written() const { return written_ + buffer_.size(); }

 private:
  static constexpr size_t kSize = size_t{1} << 18;
  int fd_;
  const std::string& path_;
  std::vector<unsigned char> buffer_;
  uint64_t written_ = 0;
};

// The reader's bit order: 32-bit little-endian words, filled from their
// top bit down.
class StreamBitWriter {
 public:
  explicit StreamBitWriter(FileSink& sink) : sink_(sink) {}
  void put(uint32_t value, int bits) {
    if (bits == 0) return;
    acc_ = acc_ << bits | (value & ((uint64_t{1} << bits) - 1));
    n_ += bits;
    // One test is enough: at most 31 bits are pending and at most 32 arrive, so no more than one
    // word is complete.
    if (n_ >= 32) {
      unsigned char word[4];
      le::put32(word, static_cast<uint32_t>(acc_ >> (n_ - 32)));
      sink_.append(word, 4);
      n_ -= 32;
      acc_ &= (uint64_t{1} << n_) - 1;
    }
  }
  // Fills up the last word with zeros and empties the sink. Without this call, up to 31 bits and
  // whatever is still buffered would be missing from the output.
  void finish() {
    if (n_ > 0) put(0, 32 - n_);
    sink_.flush();
  }

 private:
  FileSink& sink_;
  uint64_t acc_ = 0;
  int n_ = 0;
};

struct StreamToken {
  uint16_t symbol = 0;
  int16_t length = -1;  // the length symbol, when there is one
  uint8_t width = 0;    // an explicit distance's bit width
  uint32_t distance = 0;
};

// Writes one block in the same layout as writeTokens, without mode records. The caller keeps it to
// kMaxBlockSymbols tokens, or the 15-bit count would overflow.
void writeBlock(StreamBitWriter& w, const std::vector<StreamToken>& tokens) {
  std::vector<uint32_t> mainCounts(kMainSymbols, 0), lengthCounts(kLengthCodeSymbols, 0);
  for (const StreamToken& t : tokens) {
    ++mainCounts[t.symbol];
    if (t.length >= 0) ++lengthCounts[static_cast<size_t>(t.length)];
  }
  const Code main = writeCode(w, mainCounts, kMaxWidth);
  const Code lengths = writeCode(w, lengthCounts, kMaxWidth);
  w.put(static_cast<uint32_t>(tokens.size()), 15);
  for (const StreamToken& t : tokens) {
    main.put(w, t.symbol);
    if (t.symbol >= 260 && t.width >= 2) w.put(t.distance - (1u << (t.width - 1)), t.width - 1);
    if (t.length >= 0) lengths.put(w, t.length);
  }
}

// LZ77 over a sliding window of twice the dictionary: hash chains of
// three-byte prefixes, searched a bounded number of links deep.
class StreamMatcher {
 public:
  StreamMatcher(int in, const std::string& inPath, uint64_t size, int dictionaryBits)
      : in_(in), inPath_(inPath), left_(size), dictionary_(size_t{1} << dictionaryBits),
        window_(2 * dictionary_ + kLookahead), head_(size_t{1} << kHashBits, kNone), prev_(dictionary_, kNone) {}

  // Covers the bytes read so far, so it is the input's checksum only once run() has finished.
  uint32_t crc() const { return crc_; }

  // Codes the whole input into w, a block of symbols at a time.
  void run(StreamBitWriter& w) {
    std::vector<StreamToken> block;
    block.reserve(kMaxBlockSymbols);
    refill();
    while (at_ < fill_) {
      // Keeps a full lookahead in front of the position while input remains, so a match is not cut
      // short by the edge of the loaded data.
      if (fill_ - at_ < kLookahead && left_ > 0) refill();
      block.push_back(next());
      if (block.size() == static_cast<size_t>(kMaxBlockSymbols)) {
        writeBlock(w, block);
        block.clear();
      }
    }
    if (!block.empty()) writeBlock(w, block);
  }

 private:
  static constexpr int kHashBits = 16;
  static constexpr int32_t kNone = -1;
  static constexpr size_t kLookahead = 2 * static_cast<size_t>(kMaxMatch) + 8;
  // Searched links, and a match long enough to end the search early.
  static constexpr int kChainDepth = 12;
  static constexpr size_t kGoodLength = 48;
  // Longer matches leave their inner positions out of the chains.
  static constexpr size_t kMaxInsertLength = 24;

  void refill() {
    // Makes room by sliding, then reads until the window is full or the input ends. The checksum
    // is updated on the way, which saves a second pass over the file.
    if (fill_ + kLookahead > window_.size()) slide();
    while (left_ > 0 && fill_ < window_.size()) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(left_, window_.size() - fill_));
      const ssize_t n = ::read(in_, window_.data() + fill_, want);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw std::runtime_error("Cannot read \"" + inPath_ + "\": " + errorText() + ".");
      if (n == 0) throw std::runtime_error("\"" + inPath_ + "\" became shorter while it was being packed.");
      crc_ = ace::crcUpdate(crc_, window_.data() + fill_, static_cast<size_t>(n));
      fill_ += static_cast<size_t>(n);
      left_ -= static_cast<uint64_t>(n);
    }
  }

  // Drops the oldest dictionary's worth of bytes; what stays keeps a whole
  // dictionary behind the current position.
  void slide() {
    const size_t shift = dictionary_;
    if (at_ < shift) return;
    std::memmove(window_.data(), window_.data() + shift, fill_ - shift);
    fill_ -= shift;
    at_ -= shift;
    // Stored positions move down with the bytes, and those that fell out of the window become
    // kNone. prev_ keeps its layout: it is indexed by position modulo the dictionary size, and a
    // shift by exactly that size leaves the index unchanged.
    const auto down = [shift](int32_t& v) { v = v >= static_cast<int32_t>(shift) ? v - static_cast<int32_t>(shift) : kNone; };
    std::for_each(head_.begin(), head_.end(), down);
    std::for_each(prev_.begin(), prev_.end(), down);
  }

  uint32_t hashAt(size_t at) const {
    const unsigned char* p = window_.data() + at;
    const uint32_t v = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  // Links position at into its chain; returns the chain's previous head.
  int32_t insert(size_t at) {
    if (at + kMinMatch > fill_) return kNone;
    const uint32_t h = hashAt(at);
    const int32_t before = head_[h];
    // prev_ is a ring of one dictionary, so this overwrites the link of the position exactly one
    // dictionary earlier.
    prev_[at & (dictionary_ - 1)] = before;
    head_[h] = static_cast<int32_t>(at);
    return before;
  }

  size_t matchLength(size_t a, size_t b, size_t limit) const {
    const unsigned char* p = window_.data();
    size_t n = 0;
    while (n + 8 <= limit) {
      uint64_t x, y;
      std::memcpy(&x, p + a + n, 8);
      std::memcpy(&y, p + b + n, 8);
      // The lowest differing bit marks the first differing byte, on a little-endian machine: an
      // XOR of 0x03000000 has 24 trailing zeros, so three bytes agree.
      if (x != y) return n + static_cast<size_t>(__builtin_ctzll(x ^ y) / 8);
      n += 8;
    }
    while (n < limit && p[a + n] == p[b + n]) ++n;
    return n;
  }

  StreamToken next() {
    size_t bestLength = 0, bestDistance = 0;
    const size_t limit = std::min<size_t>(static_cast<size_t>(kMaxMatch), fill_ - at_);
    // Links the position before the search, which starts from the chain's previous head and so
    // does not find the position itself.
    int32_t candidate = insert(at_);
    if (limit >= static_cast<size_t>(kMinMatch)) {
      for (int depth = 0; candidate != kNone && depth < kChainDepth; ++depth) {
        const size_t from = static_cast<size_t>(candidate);
        const size_t distance = at_ - from;
        // A distance equal to the dictionary is refused as well, since that candidate's link in
        // the ring has just been overwritten by the current position.
        if (distance >= dictionary_) break;
        // A longer match must agree at this index too, so one comparison rules out most poor
        // candidates. The index stays below limit, because reaching the limit ends the search.
        if (window_[from + bestLength] == window_[at_ + bestLength]) {
          const size_t length = matchLength(from, at_, limit);
          if (length > bestLength) {
            bestLength = length;
            bestDistance = distance;
            if (length >= kGoodLength || length == limit) break;
          }
        }
        candidate = prev_[from & (dictionary_ - 1)];
      }
    }
    StreamToken t;
    const uint32_t d = static_cast<uint32_t>(bestDistance - 1);
    const size_t base = d <= 255 ? 2 : d <= 8191 ? 3 : 4;
    if (bestLength < static_cast<size_t>(kMinMatch) || bestLength < base) {
      t.symbol = window_[at_];
      ++at_;
      return t;
    }
    int slot = -1;
    for (int s = 0; s < 4; ++s)
      if (history_[s] == d && bestLength >= static_cast<size_t>(s <= 1 ? 2 : 3)) {
        slot = s;
        break;
      }
    if (slot >= 0) {
      const size_t historyBase = slot <= 1 ? 2 : 3;
      bestLength = std::min<size_t>(bestLength, kLastLengthSymbol + historyBase);
      t.symbol = static_cast<uint16_t>(256 + slot);
      t.length = static_cast<int16_t>(bestLength - historyBase);
      for (int i = slot; i > 0; --i) history_[i] = history_[i - 1];
    } else {
      int width = 0;
      while ((d >> width) != 0) ++width;
      t.symbol = static_cast<uint16_t>(260 + width);
      t.width = static_cast<uint8_t>(width);
      t.distance = d;
      bestLength = std::min<size_t>(bestLength, kLastLengthSymbol + base);
      t.length = static_cast<int16_t>(bestLength - base);
      for (int i = 3; i > 0; --i) history_[i] = history_[i - 1];
    }
    history_[0] = d;
    // The match's first position was linked before the search, so k starts at 1. Skipping long
    // matches saves time at the price of some later matches.
    if (bestLength <= kMaxInsertLength)
      for (size_t k = 1; k < bestLength; ++k) insert(at_ + k);
    at_ += bestLength;
    return t;
  }

  int in_;
  const std::string& inPath_;
  uint64_t left_;
  // Must be declared before window_ and prev_, whose sizes are computed from it during
  // construction.
  size_t dictionary_;
  std::vector<unsigned char> window_;
  size_t fill_ = 0;
  size_t at_ = 0;
  std::vector<int32_t> head_;
  std::vector<int32_t> prev_;
  uint32_t history_[4] = {0, 0, 0, 0};
  uint32_t crc_ = ace::kCrcStart;
};

// The file header of a piece of a ready entry.
std::string packedHeader(const PackedEntry& e, const Options& o, uint16_t extraFlags, uint64_t piece) {
  Entry shape;
  shape.name = e.name;
  shape.directory = e.directory;
  shape.method = e.method;
  shape.time = e.time;
  shape.attributes = e.directory ? 0x10 : 0x20;
  // The shape holds no content, so its size field comes out as 0 and is filled in below, at 7
  // bytes into the body after the 4 bytes of framing.
  std::string h = fileHeader(shape, o, extraFlags, static_cast<uint32_t>(piece), e.crc);
  // The content's size: fileHeader takes it from data the entry does not hold.
  le::put32(reinterpret_cast<unsigned char*>(h.data()) + 4 + 7, static_cast<uint32_t>(e.size));
  // The size was changed after framing, so the old checksum no longer fits; the body is cut out
  // and framed again.
  return framed(h.substr(4));
}

// Lays ready entries out over volumes, one open file at a time. A dry run creates and writes no
// file, but it counts used_ in the same way, so it returns the paths that a real run would use and
// meets the same limits on volumes.
class PackedVolumes {
 public:
  PackedVolumes(std::string base, const VolumeOptions& options) : base_(std::move(base)), options_(options) {
    shape_.dictionaryBits = options.dictionaryBits;
    shape_.volumeSize = static_cast<size_t>(options.volumeSize);
  }
  // Closes a volume left open by an exception. The volume files already created stay on disk.
  ~PackedVolumes() {
    if (fd_ >= 0) ::close(fd_);
  }
  PackedVolumes(const PackedVolumes&) = delete;
  PackedVolumes& operator=(const PackedVolumes&) = delete;

  std::vector<std::string> run(const std::vector<PackedEntry>& entries) {
    startVolume();
    for (const PackedEntry& e : entries) writeEntry(e);
    endVolume();
    return paths_;
  }

 private:
  bool multi() const { return options_.volumeSize != 0; }

  void startVolume() {
    if (paths_.size() > 0xFF) throw std::runtime_error("An ACE archive has at most 256 volumes; give a larger volume size.");
    paths_.push_back(base_ + ace::volumeExtension(paths_.size(), false));
    used_ = 0;
    if (!options_.dryRun) {
      fd_ = ::open(paths_.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd_ < 0) throw std::runtime_error("Cannot create \"" + paths_.back() + "\": " + errorText() + ".");
    }
    append(framed(mainHeader(shape_, multi(), static_cast<uint8_t>(paths_.size() - 1))));
  }

  void endVolume() {
    // The result of close is checked because some file systems report a failed write only then.
    if (fd_ >= 0 && ::close(fd_) != 0) throw std::runtime_error("Cannot write \"" + paths_.back() + "\": " + errorText() + ".");
    fd_ = -1;
  }

  void append(const std::string& bytes) { append(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()); }
  void append(const unsigned char* p, size_t size) {
    used_ += size;
    if (options_.dryRun) return;
    while (size > 0) {
      const ssize_t n = ::write(fd_, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("Cannot write \"" + paths_.back() + "\": " + errorText() + ".");
      p += n;
      size -= static_cast<size_t>(n);
    }
  }

  // The piece's data, copied from the entry's data file.
  void copy(int from, const std::string& fromPath, uint64_t offset, uint64_t size) {
    std::vector<unsigned char>& buffer = buffer_;
    buffer.resize(size_t{1} << 20);
    while (size > 0) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(size, buffer.size()));
      // Reads at an explicit offset, so it does not depend on the descriptor's file position.
      const ssize_t n = ::pread(from, buffer.data(), want, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw std::runtime_error("Cannot read \"" + fromPath + "\": " + errorText() + ".");
      if (n == 0) throw std::runtime_error("\"" + fromPath + "\" became shorter while it was being packed.");
      append(buffer.data(), static_cast<size_t>(n));
      offset += static_cast<uint64_t>(n);
      size -= static_cast<uint64_t>(n);
    }
  }

  void writeEntry(const PackedEntry& e) {
    int from = -1;
    if (e.dataSize > 0 && !options_.dryRun) {
      // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the
      // open from waiting on a pipe. The check below then accepts only a regular file that still
      // holds the whole range.
      from = ::open(e.dataPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
      if (from < 0) throw std::runtime_error("Cannot read \"" + e.dataPath + "\": " + errorText() + ".");
      struct stat st {};
      if (::fstat(from, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) < e.dataOffset + e.dataSize) {
        ::close(from);
        throw std::runtime_error("\"" + e.dataPath + "\" changed while it was being packed; pack it again once it is left alone.");
      }
    }
    struct Closer {
      int fd;
      ~Closer() {
        if (fd >= 0) ::close(fd);
      }
    } closer{from};
    const uint64_t header = packedHeader(e, shape_, 0, 0).size();
    uint64_t at = 0;
    bool continued = false;
    do {
      uint64_t piece = e.dataSize - at;
      if (multi()) {
        // With 65536-byte volumes, 65500 bytes used and a 40-byte header, the sum is 65540, so the
        // entry starts in the next volume.
        if (used_ + header >= options_.volumeSize) {
          endVolume();
          startVolume();
        }
        // Tests again in the fresh volume. Without it, the unsigned subtraction below could wrap
        // round and allow a huge piece.
        if (used_ + header >= options_.volumeSize)
          throw std::runtime_error("The volume size is too small for the headers of \"" + e.dataPath + "\".");
        piece = std::min(piece, options_.volumeSize - used_ - header);
      }
      const bool more = at + piece < e.dataSize;
      const uint16_t flags = static_cast<uint16_t>((continued ? 0x1000 : 0) | (more ? 0x2000 : 0));
      // Each piece's header carries the entry's one checksum and full size; only the piece's
      // length and the split flags differ.
      append(packedHeader(e, shape_, flags, piece));
      if (piece > 0 && !options_.dryRun) copy(from, e.dataPath, e.dataOffset + at, piece);
      // In a real run copy() counts these bytes through append().
      if (options_.dryRun) used_ += piece;
      at += piece;
      continued = true;
      if (more) {
        endVolume();
        startVolume();
      }
    } while (at < e.dataSize);
  }

  std::string base_;
  VolumeOptions options_;
  Options shape_;
  std::vector<std::string> paths_;
  int fd_ = -1;
  uint64_t used_ = 0;
  std::vector<unsigned char> buffer_;
};

}  // namespace

// An empty input writes nothing and returns size 0 with the checksum's start value. The matcher's
// checksum and the sink's count are read only after the bits are finished. The descriptors stay
// open for the caller.
Packed packLz77(int in, const std::string& inPath, uint64_t size, int out, const std::string& outPath,
                int dictionaryBits) {
  FileSink sink(out, outPath);
  StreamBitWriter bits(sink);
  StreamMatcher matcher(in, inPath, size, dictionaryBits);
  if (size > 0) matcher.run(bits);
  bits.finish();
  return {sink.written(), matcher.crc()};
}

std::vector<std::string> writePacked(const std::string& base, const std::vector<PackedEntry>& entries,
                                     const VolumeOptions& options) {
  return PackedVolumes(base, options).run(entries);
}
#endif

}  // namespace acew
