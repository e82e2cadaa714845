#include "ace/huffman.h"

#include <utility>

namespace ace {

namespace {

constexpr int kWidthCodeWidth = 7;  // longest code of the width code
constexpr int kZeroRunBits = 4;
constexpr int kZeroRunMinimum = 4;

void sortRange(std::vector<uint8_t>& keys, std::vector<uint16_t>& vals, int lo, int hi) {
  auto swapAt = [&](int a, int b) {
    std::swap(keys[a], keys[b]);
    std::swap(vals[a], vals[b]);
  };
  int i = lo;
  int j = hi;
  const uint8_t pivot = keys[hi];
  for (;;) {
    while (keys[i] > pivot) ++i;
    while (keys[j] < pivot) --j;
    if (i <= j) {
      swapAt(i, j);
      ++i;
      --j;
    }
    if (i >= j) break;
  }
  if (lo < j) {
    if (lo < j - 1) {
      sortRange(keys, vals, lo, j);
    } else if (keys[lo] < keys[j]) {
      swapAt(lo, j);
    }
  }
  if (i < hi) {
    if (i < hi - 1) {
      sortRange(keys, vals, i, hi);
    } else if (keys[i] < keys[hi]) {
      swapAt(i, hi);
    }
  }
}

}  // namespace

void packerSortDescending(std::vector<uint8_t>& keys, std::vector<uint16_t>& vals) {
  if (keys.size() > 1) sortRange(keys, vals, 0, static_cast<int>(keys.size()) - 1);
}

void HuffmanCode::build(std::vector<uint8_t>& widths, int validSymbols, int maxWidth) {
  const int n = static_cast<int>(widths.size());
  std::vector<uint8_t> keys = widths;
  std::vector<uint16_t> vals(n);
  for (int k = 0; k < n; ++k) vals[k] = static_cast<uint16_t>(k);
  packerSortDescending(keys, vals);
  int used = 0;
  while (used < n && keys[used] != 0) ++used;
  if (used < 2) {
    widths[vals[0]] = 1;
    if (used == 0) used = 1;
  }
  maxWidth_ = maxWidth;
  const size_t full = size_t{1} << maxWidth;
  table_.assign(full, kInvalid);
  size_t filled = 0;
  for (int k = used - 1; k >= 0; --k) {
    const int symbol = vals[k];
    const int width = widths[symbol];
    if (width > maxWidth || width == 0) corrupt();
    const size_t span = size_t{1} << (maxWidth - width);
    if (filled + span > full) corrupt();  // over-subscribed
    // A symbol without a meaning only ever appears in broken tables; it
    // stays invalid, so decoding it fails.
    const uint32_t entry = symbol < validSymbols
                               ? static_cast<uint32_t>(symbol) | static_cast<uint32_t>(width) << 16
                               : kInvalid;
    for (size_t s = 0; s < span; ++s) table_[filled + s] = entry;
    filled += span;
  }
}

void HuffmanCode::read(BitReader& bits, int numCodes, int maxWidth, int validSymbols) {
  int count = static_cast<int>(bits.read(9)) + 1;
  if (count > numCodes + 1) count = numCodes + 1;
  const int lower = static_cast<int>(bits.read(4));
  const int upper = static_cast<int>(bits.read(4));

  std::vector<uint8_t> smallWidths(upper + 1);
  for (auto& w : smallWidths) w = static_cast<uint8_t>(bits.read(3));
  HuffmanCode small;
  small.build(smallWidths, upper + 1, kWidthCodeWidth);

  std::vector<uint8_t> widths;
  widths.reserve(count);
  while (static_cast<int>(widths.size()) < count) {
    const int s = small.decode(bits);
    if (s < upper) {
      widths.push_back(static_cast<uint8_t>(s));
    } else {
      int run = static_cast<int>(bits.read(kZeroRunBits)) + kZeroRunMinimum;
      const int room = count - static_cast<int>(widths.size());
      if (run > room) run = room;
      widths.insert(widths.end(), run, 0);
    }
  }
  if (upper > 0) {
    for (size_t i = 1; i < widths.size(); ++i) widths[i] = static_cast<uint8_t>((widths[i] + widths[i - 1]) % upper);
  }
  for (auto& w : widths) {
    if (w != 0) w = static_cast<uint8_t>(w + lower);
  }
  build(widths, validSymbols, maxWidth);
}

}  // namespace ace
