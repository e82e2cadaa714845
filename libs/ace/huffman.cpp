/*
 * Turns transmitted code widths into a flat table that resolves a whole code with one lookup.
 * Reading a description first builds a small code, decodes the real widths with it, and then
 * builds the real table through the same routine. The sort sits between widths and table, so the
 * way it leaves ties is part of the format and must be kept exactly.
 */
#include "ace/huffman.h"

#include <utility>

namespace ace {

namespace {

constexpr int kWidthCodeWidth = 7;  // longest code of the width code
constexpr int kZeroRunBits = 4;
constexpr int kZeroRunMinimum = 4;

// The packer's sort works on signed positions (j runs below lo): they are
// only ever taken as indices within [lo, hi].
template <class T>
T& element(std::vector<T>& v, int i) {
  return v[static_cast<size_t>(i)];
}

// Both scans stop on a key equal to the pivot, so equal keys are swapped too and their vals change
// order.
void sortRange(std::vector<uint8_t>& keys, std::vector<uint16_t>& vals, int lo, int hi) {
  auto swapAt = [&](int a, int b) {
    std::swap(element(keys, a), element(keys, b));
    std::swap(element(vals, a), element(vals, b));
  };
  int i = lo;
  int j = hi;
  const uint8_t pivot = element(keys, hi);
  for (;;) {
    while (element(keys, i) > pivot) ++i;
    while (element(keys, j) < pivot) --j;
    if (i <= j) {
      swapAt(i, j);
      ++i;
      --j;
    }
    if (i >= j) break;
  }
  // The two-element shortcut swaps only unequal keys, while a recursive call would also swap an
  // equal pair. Dropping it would hand out different codes.
  if (lo < j) {
    if (lo < j - 1) {
      sortRange(keys, vals, lo, j);
    } else if (element(keys, lo) < element(keys, j)) {
      swapAt(lo, j);
    }
  }
  if (i < hi) {
    if (i < hi - 1) {
      sortRange(keys, vals, i, hi);
    } else if (element(keys, i) < element(keys, hi)) {
      swapAt(i, hi);
    }
  }
}

}  // namespace

void packerSortDescending(std::vector<uint8_t>& keys, std::vector<uint16_t>& vals) {
  if (keys.size() > 1) sortRange(keys, vals, 0, static_cast<int>(keys.size()) - 1);
}

void HuffmanCode::build(std::vector<uint8_t>& widths, int validSymbols, int maxWidth) {
  const size_t n = widths.size();
  std::vector<uint8_t> keys = widths;
  std::vector<uint16_t> vals(n);
  for (size_t k = 0; k < n; ++k) vals[k] = static_cast<uint16_t>(k);
  packerSortDescending(keys, vals);
  size_t used = 0;
  while (used < n && keys[used] != 0) ++used;
  // A lone used symbol gets a one-bit code whatever its width said; with none used, the symbol the
  // sort left first gets it. Half the table then stays invalid. The list must not be empty, as
  // vals[0] is read in either case.
  if (used < 2) {
    widths[vals[0]] = 1;
    if (used == 0) used = 1;
  }
  maxWidth_ = maxWidth;
  const size_t full = size_t{1} << maxWidth;
  table_.assign(full, kInvalid);
  size_t filled = 0;
  // Going backwards gives the shortest codes the lowest slots. With maxWidth 7, a 3-bit code fills
  // 16 of the 128 slots, one for each value of the 4 bits that may follow it.
  for (size_t k = used; k-- > 0;) {
    const int symbol = vals[k];
    const int width = widths[static_cast<size_t>(symbol)];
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

  std::vector<uint8_t> smallWidths(static_cast<size_t>(upper) + 1);
  for (auto& w : smallWidths) w = static_cast<uint8_t>(bits.read(3));
  HuffmanCode small;
  small.build(smallWidths, upper + 1, kWidthCodeWidth);

  std::vector<uint8_t> widths;
  widths.reserve(static_cast<size_t>(count));
  while (static_cast<int>(widths.size()) < count) {
    const int s = small.decode(bits);
    // Symbols below upper are width differences; upper itself announces 4 to 19 zero differences,
    // cut to the room left.
    if (s < upper) {
      widths.push_back(static_cast<uint8_t>(s));
    } else {
      int run = static_cast<int>(bits.read(kZeroRunBits)) + kZeroRunMinimum;
      const int room = count - static_cast<int>(widths.size());
      if (run > room) run = room;
      widths.insert(widths.end(), static_cast<size_t>(run), 0);
    }
  }
  // Differences add up modulo upper: with upper 5, a 3 followed by a 4 gives 2. A zero run thus
  // repeats the width before it. With upper 0 there are only zeros, and the division must be
  // skipped.
  if (upper > 0) {
    for (size_t i = 1; i < widths.size(); ++i) widths[i] = static_cast<uint8_t>((widths[i] + widths[i - 1]) % upper);
  }
  // This waits until the sums are done, and zero stays zero because it marks an unused symbol.
  for (auto& w : widths) {
    if (w != 0) w = static_cast<uint8_t>(w + lower);
  }
  build(widths, validSymbols, maxWidth);
}

}  // namespace ace
