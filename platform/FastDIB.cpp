/*
 * Builds colour tables and holds 24-bit pictures whose memory other code fills directly. A picture
 * has no pixels until SetSize or SetSizeFrom gives it a format; the pixel buffer and a matching
 * 32-bit screen image are made together, so Draw can convert into the latter. Average mixes two
 * pictures of equal size byte by byte, in the widest vector steps the processor offers, and
 * finishes the remainder in smaller ones.
 */
#include "platform/FastDIB.h"

#include "platform/SysUtils.h"

#include <QPainter>
#include <climits>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <string>

namespace {

constexpr int kFixedOne = 65536;  // 1.0 in 16.16 fixed point
constexpr int kBytesPerPixel = 3;
constexpr int kRowAlignment = 4;

// The two weights must add up to kFixedOne, which keeps the result between C1 and C2. With 200 at
// 49152 and 100 at 16384 it gives 150 + 25 = 175.
uint8_t Blend(uint8_t C1, int W1, uint8_t C2, int W2) {
  return static_cast<uint8_t>((int64_t{C1} * W1 + int64_t{C2} * W2) / kFixedOne);
}

}  // namespace

void FillColorTable(TFColorA* Table, int First, int Last, const TFColor* Stops, int Count) {
  if (Count <= 0 || Last < First) return;
  const auto Entry = [](TFColor C) { return TFColorA{C.b, C.g, C.r, 0}; };
  // A single entry would make the division below divide by zero; it takes the last stop.
  if (Count == 1 || Last == First) {
    for (int K = First; K <= Last; ++K) Table[K] = Entry(Stops[Count - 1]);
    return;
  }
  // The distance between neighbouring entries, measured in stops. Three stops over entries 0 to 4
  // give 2 * 65536 / 4 = 32768, half a stop: entries 0, 2 and 4 take the stops themselves, 1 and 3
  // an even blend.
  const int Step = static_cast<int>((int64_t{Count - 1} * kFixedOne) / (Last - First));
  int64_t P = 0;
  TFColor C2 = Stops[Count - 1];
  for (int K = First; K < Last; ++K, P += Step) {
    // The whole part of P picks the stop on the left, the fraction is the weight of the one on the
    // right. Step is rounded down, so P stays below Count - 1 stops and I + 1 is a valid index.
    const int I = static_cast<int>(P / kFixedOne);
    const TFColor C1 = Stops[I];
    C2 = I < Count - 1 ? Stops[I + 1] : Stops[Count - 1];
    const int W2 = static_cast<int>(P % kFixedOne);
    const int W1 = kFixedOne - W2;
    // Closer than half a step to a stop means no other entry lies nearer to it, so the pure colour
    // is stored and rounding in Step cannot blur it.
    if (2 * W1 < Step)
      Table[K] = Entry(C2);
    else if (2 * W2 < Step)
      Table[K] = Entry(C1);
    else
      Table[K] = TFColorA{Blend(C1.b, W1, C2.b, W2), Blend(C1.g, W1, C2.g, W2), Blend(C1.r, W1, C2.r, W2), 0};
  }
  Table[Last] = Entry(C2);
}

void TFastDIB::SetSize(int AWidth, int AHeight, int ABpp) {
  if (ABpp != 24)
    throw Exception("A picture of " + std::to_string(ABpp) + " bits a pixel cannot be made; only 24 bits are offered.");
  if (AWidth < 0 || AHeight < 0)
    throw Exception("A picture cannot have the size " + std::to_string(AWidth) + " x " + std::to_string(AHeight) + ".");
  if (AWidth == FWidth && AHeight == FHeight && ABpp == FBpp) return;
  // Rounds up to whole groups of four: 5 pixels are 15 bytes, (15 + 3) / 4 * 4 = 16, leaving a gap
  // of 1.
  const int64_t RowBytes =
      (int64_t{AWidth} * kBytesPerPixel + (kRowAlignment - 1)) / kRowAlignment * kRowAlignment;
  // Keeps a row and the whole picture within int; dividing INT_MAX avoids multiplying first, and
  // the zero height is tested before it is divided by.
  if (RowBytes > INT_MAX || (AHeight != 0 && RowBytes > INT_MAX / AHeight))
    throw Exception("A picture of " + std::to_string(AWidth) + " x " + std::to_string(AHeight) +
                    " pixels is too large to hold.");
  // Build the new picture whole before giving up the old one.
  const size_t Bytes = static_cast<size_t>(RowBytes) * static_cast<size_t>(AHeight);
  // The trailing parentheses zero the buffer, gaps included. With a zero width or height there is
  // no buffer, yet the dimensions are still recorded below.
  std::unique_ptr<uint8_t[]> NewBits(Bytes ? new uint8_t[Bytes]() : nullptr);
  QImage NewScreen;
  if (Bytes) {
    NewScreen = QImage(AWidth, AHeight, QImage::Format_RGB32);
    if (NewScreen.isNull())
      throw Exception("There is not enough memory for a picture of " + std::to_string(AWidth) + " x " +
                      std::to_string(AHeight) + " pixels.");
  }
  // Nothing from here on can throw, so a failure above leaves the old picture and its size intact.
  FBits = std::move(NewBits);
  FScreenImage = std::move(NewScreen);
  FWidth = AWidth;
  FHeight = AHeight;
  FBpp = ABpp;
  FBytesPerLine = static_cast<int>(RowBytes);
}

void TFastDIB::SetSizeFrom(const TFastDIB& Other) {
  if (&Other == this) return;
  // SetSize rejects 0 bits a pixel, so the state without a format has to be copied by hand.
  if (Other.FBpp == 0) {
    // An empty picture that never had a format: become empty too.
    if (FBpp == 0) return;
    FBits.reset();
    FScreenImage = QImage();
    FWidth = FHeight = FBytesPerLine = FBpp = 0;
    return;
  }
  SetSize(Other.FWidth, Other.FHeight, Other.FBpp);
}

#if defined(__x86_64__) || defined(__i386__)
// Sixty-four bytes at once; returns how many bytes it did.
__attribute__((target("avx512bw"))) static size_t AverageAvx512(const uint8_t* PA, const uint8_t* PB, uint8_t* Out,
                                                                size_t Bytes) {
  // May run only after the processor check in Average, since the function is compiled for
  // instructions that not every processor has.
  const __m512i One = _mm512_set1_epi8(1);
  size_t I = 0;
  for (; I + 64 <= Bytes; I += 64) {
    const __m512i X = _mm512_loadu_si512(PA + I);
    const __m512i Y = _mm512_loadu_si512(PB + I);
    // For 3 and 4 the rounded-up average is 4; the lowest bit of 3 xor 4 is 1, so 3 is stored.
    // Both inputs are loaded before the store, which lets Out be PA or PB.
    _mm512_storeu_si512(Out + I, _mm512_sub_epi8(_mm512_avg_epu8(X, Y), _mm512_and_si512(_mm512_xor_si512(X, Y), One)));
  }
  return I;
}

// Thirty-two bytes at once; returns how many bytes it did.
__attribute__((target("avx2"))) static size_t AverageAvx2(const uint8_t* PA, const uint8_t* PB, uint8_t* Out, size_t Bytes) {
  // Also needs the processor check in Average first. It uses the same correction as the 64-byte
  // version, so the results do not depend on the processor.
  const __m256i One = _mm256_set1_epi8(1);
  size_t I = 0;
  for (; I + 32 <= Bytes; I += 32) {
    const __m256i X = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(PA + I));
    const __m256i Y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(PB + I));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + I),
                        _mm256_sub_epi8(_mm256_avg_epu8(X, Y), _mm256_and_si256(_mm256_xor_si256(X, Y), One)));
  }
  return I;
}
#endif

void TFastDIB::Average(const TFastDIB& A, const TFastDIB& B) { Average(A, B, 0, FHeight); }

void TFastDIB::Average(const TFastDIB& A, const TFastDIB& B, int FirstRow, int RowCount) {
  if (A.FWidth != FWidth || B.FWidth != FWidth || A.FHeight != FHeight || B.FHeight != FHeight ||
      A.FBpp != FBpp || B.FBpp != FBpp)
    throw Exception("Only pictures of the same size and format can be averaged.");
  // Compares with FHeight - FirstRow because FirstRow + RowCount could overflow.
  if (FirstRow < 0 || RowCount < 0 || RowCount > FHeight - FirstRow)
    throw Exception("Rows " + std::to_string(FirstRow) + " to " + std::to_string(FirstRow + RowCount) +
                    " are not all in a picture " + std::to_string(FHeight) + " rows high.");
  // Rows are counted in memory order, so row 0 is the bottom one on screen.
  const size_t Offset = static_cast<size_t>(FirstRow) * FBytesPerLine;
  const size_t Bytes = static_cast<size_t>(RowCount) * FBytesPerLine;
  if (Bytes == 0) return;
  const uint8_t* PA = A.Bits() + Offset;
  const uint8_t* PB = B.Bits() + Offset;
  uint8_t* Out = Bits() + Offset;
  // Eight bytes at once: a + b = 2·(a and b) + (a xor b), so the rounded-down
  // half is (a and b) + (a xor b) / 2, with no carry between the bytes once
  // each byte's lowest bit is dropped before the shift.
  constexpr uint64_t kNotLowBits = 0xFEFEFEFEFEFEFEFEull;
  // Counts the bytes done so far; each loop below goes on where the one before stopped. With both
  // wide versions available, 100 bytes go as 64, then 32, then 4 single bytes.
  size_t I = 0;
#if defined(__x86_64__) || defined(__i386__)
  static const bool HasAvx512 = __builtin_cpu_supports("avx512bw");
  static const bool HasAvx2 = __builtin_cpu_supports("avx2");
  if (HasAvx512) I = AverageAvx512(PA, PB, Out, Bytes);
  if (HasAvx2) I += AverageAvx2(PA + I, PB + I, Out + I, Bytes - I);
#endif
#ifdef __SSE2__
  // Sixteen at once: the processor's average rounds up, so the odd sums
  // give their extra one back.
  const __m128i One = _mm_set1_epi8(1);
  for (; I + 16 <= Bytes; I += 16) {
    const __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PA + I));
    const __m128i Y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PB + I));
    const __m128i RoundedUp = _mm_avg_epu8(X, Y);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + I),
                     _mm_sub_epi8(RoundedUp, _mm_and_si128(_mm_xor_si128(X, Y), One)));
  }
#endif
  for (; I + 8 <= Bytes; I += 8) {
    uint64_t X, Y;
    std::memcpy(&X, PA + I, 8);
    std::memcpy(&Y, PB + I, 8);
    // For 5 and 7: the common bits are 5, the differing bit 2 halves to 1, and the sum is 6.
    const uint64_t Half = (X & Y) + (((X ^ Y) & kNotLowBits) >> 1);
    std::memcpy(Out + I, &Half, 8);
  }
  for (; I < Bytes; ++I) Out[I] = static_cast<uint8_t>((PA[I] + PB[I]) / 2);
}

void TFastDIB::Draw(QPainter& Canvas, int X, int Y) const {
  if (FWidth == 0 || FHeight == 0) return;
  // The window takes 32-bit pixels, top row first; converting here, into a
  // picture kept for the purpose, spares the painter a converted copy of
  // its own on every frame.
  for (int Row = 0; Row < FHeight; ++Row) {
    // Turns the picture upright: with 3 rows, screen row 0 reads memory row 2. Starting each row
    // from its own offset also skips the gap bytes.
    const uint8_t* Src = FBits.get() + static_cast<size_t>(FHeight - 1 - Row) * FBytesPerLine;
    auto* Dst = reinterpret_cast<QRgb*>(FScreenImage.scanLine(Row));
    for (int Col = 0; Col < FWidth; ++Col, Src += kBytesPerPixel) Dst[Col] = qRgb(Src[2], Src[1], Src[0]);
  }
  Canvas.drawImage(X, Y, FScreenImage);
}
