#include "controls/Plasma.h"

#include "platform/SysUtils.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <numbers>

namespace {

constexpr int kWaveAmplitude = 512;
constexpr int kPictureBits = 24;
constexpr int kBytesPerPixel = 3;

// The gradient's colour stops, spread evenly over the colour table.
constexpr TFColor kColorStops[] = {
    FRGB(255, 0, 0),   FRGB(255, 255, 0), FRGB(255, 0, 255),   FRGB(255, 128, 0), FRGB(255, 0, 128),
    FRGB(255, 128, 255), FRGB(100, 0, 100), FRGB(0, 100, 128), FRGB(100, 200, 0), FRGB(0, 255, 100),
    FRGB(0, 255, 100), FRGB(200, 0, 255), FRGB(255, 0, 0),
};

// Jiggled phase steps lie in −5 … +4.
constexpr int kJiggleSpan = 10;
constexpr int kJiggleOffset = 5;

TComponent* WindowOwner(TComponent* AOwner) {
  if (!TCustomControl::CanHost(AOwner)) throw Exception("A plasma needs a window to be placed on, and its owner is none.");
  return AOwner;
}

// A row's three lookups, turned into slices: every wave index of a row is
// the pixel's x plus a constant, so with the tables written out twice over
// a row reads them as runs of consecutive entries, up to 1024 pixels at a
// time (after that the pattern starts over).
struct TRowSlices {
  const uint16_t* Blue;  // sine entries for the blue (or only) index
  const uint16_t* Red;   // sine entries for the red index
  const uint8_t* Green;  // green bytes of the colour table, read backwards
  uint32_t Shift;        // B, added to the sine entries
};

constexpr uint32_t kMask = TPlasma::TableMask;

// Plain code: pixels [From, To) of the row, each written as four bytes whose
// fourth the next pixel overwrites; the caller keeps the last pixel of the
// row for WriteLastPixel.
void PalettePixels(uint8_t* Px, int From, int To, const TRowSlices& R, const TFColorA* K) {
  for (int X = From; X < To; ++X) std::memcpy(Px + kBytesPerPixel * X, &K[(R.Blue[X] + R.Shift) & kMask], 4);
}

TFColorA MixedPixel(int X, const TRowSlices& R, const TFColorA* K) {
  return TFColorA{K[(R.Blue[X] + R.Shift) & kMask].b, R.Green[X], K[(R.Red[X] + R.Shift) & kMask].r, 0};
}

void MixedPixels(uint8_t* Px, int From, int To, const TRowSlices& R, const TFColorA* K) {
  for (int X = From; X < To; ++X) {
    const TFColorA C = MixedPixel(X, R, K);
    std::memcpy(Px + kBytesPerPixel * X, &C, 4);
  }
}

#if defined(__x86_64__) || defined(__i386__)
#define PLASMA_HAS_AVX2_CODE 1

// The colour table is a gradient whose step, 768 = 3 · 256, makes every
// entry's weight a multiple of 256: entry k lies between stop I = 3k div 256
// and the next, with the weight w = 3k mod 256 on the next. So an entry is
// (stop I · (256 − w) + stop I+1 · w) div 256, or stop I where w < 2, or
// stop I+1 where w = 255, and entry 1023 (I = 11) is the last stop, 12. Vector code
// computes entries that way, sixteen at a time with the 13 stops in a
// byte-shuffle table, instead of reading them from scattered places.
static_assert(TPlasma::TableSize == 1024 && std::size(kColorStops) == 13,
              "the gradient arithmetic holds for 13 stops over 1024 entries only");

// One channel of the stops, for the byte shuffle: Stop[i] and Next[i] hold
// stop i and stop i + 1, repeated for every 128-bit quarter of a 512-bit
// register (a 256-bit register takes the first two).
struct TChannelStops {
  alignas(64) uint8_t Stop[64];
  alignas(64) uint8_t Next[64];
};

constexpr TChannelStops ChannelStops(uint8_t TFColor::*Channel) {
  TChannelStops T{};
  const int Count = static_cast<int>(std::size(kColorStops));
  for (int I = 0; I < 64; ++I) {
    const int Stop = std::min(I % 16, Count - 1);
    T.Stop[I] = kColorStops[Stop].*Channel;
    T.Next[I] = kColorStops[std::min(Stop + 1, Count - 1)].*Channel;
  }
  return T;
}

constexpr TChannelStops kBlueStops = ChannelStops(&TFColor::b);
constexpr TChannelStops kGreenStops = ChannelStops(&TFColor::g);
constexpr TChannelStops kRedStops = ChannelStops(&TFColor::r);

// Where entries Index (sixteen 16-bit lanes) lie in the gradient: the stop
// before each, as a byte-shuffle selector, and the weight on the stop after
// it, 0 … 256, with the entries that take a stop whole given 0 or 256.
struct TGradientPlace {
  __m256i Select;
  __m256i Weight;
};

__attribute__((target("avx2"))) inline TGradientPlace PlaceOf(__m256i Index) {
  const __m256i Thrice = _mm256_add_epi16(Index, _mm256_slli_epi16(Index, 1));
  const __m256i W = _mm256_and_si256(Thrice, _mm256_set1_epi16(0xFF));
  // The stop's number in the low byte, and a high byte that zeroes the
  // shuffle's high result byte.
  const __m256i Select =
      _mm256_or_si256(_mm256_srli_epi16(Thrice, 8), _mm256_set1_epi16(static_cast<short>(0x8000)));
  const __m256i TakesStop = _mm256_cmpgt_epi16(_mm256_set1_epi16(2), W);
  const __m256i TakesNext = _mm256_or_si256(_mm256_cmpeq_epi16(W, _mm256_set1_epi16(0xFF)),
                                            _mm256_cmpeq_epi16(Index, _mm256_set1_epi16(TPlasma::TableMask)));
  const __m256i Weight = _mm256_blendv_epi8(_mm256_andnot_si256(TakesStop, W), _mm256_set1_epi16(256), TakesNext);
  return {Select, Weight};
}

// One channel of the entries at Place: (stop · (256 − w) + next · w) div 256.
__attribute__((target("avx2"))) inline __m256i ChannelOf(const TGradientPlace& Place, const TChannelStops& T) {
  const __m256i Stop = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(T.Stop)), Place.Select);
  const __m256i Next = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(T.Next)), Place.Select);
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(Stop, _mm256_sub_epi16(_mm256_set1_epi16(256), Place.Weight)),
                       _mm256_mullo_epi16(Next, Place.Weight)),
      8);
}

__attribute__((target("avx2"))) inline __m256i IndexAt(const uint16_t* Wave, __m256i Shift) {
  const __m256i W = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Wave));
  return _mm256_and_si256(_mm256_add_epi16(W, Shift), _mm256_set1_epi16(TPlasma::TableMask));
}

__attribute__((target("avx2"))) inline void StoreFourPixels(uint8_t* Px, __m128i FourPixels) {
  const __m128i Pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Px), _mm_shuffle_epi8(FourPixels, Pack));
}

// Writes sixteen pixels from their channels (16-bit lanes). Each 16-byte
// store carries four pixels and 4 bytes of filler that the next store (or
// the plain code after the loop) overwrites, so the loop stops two pixels
// short of where the row's pixels end.
__attribute__((target("avx2"))) inline void StorePixels(uint8_t* Px, __m256i Blue, __m256i Green, __m256i Red) {
  const __m256i BlueGreen = _mm256_or_si256(Blue, _mm256_slli_epi16(Green, 8));
  // Per 128-bit half: pixels 0-3 and 8-11 in Low, 4-7 and 12-15 in High.
  const __m256i Low = _mm256_unpacklo_epi16(BlueGreen, Red);
  const __m256i High = _mm256_unpackhi_epi16(BlueGreen, Red);
  StoreFourPixels(Px, _mm256_castsi256_si128(Low));
  StoreFourPixels(Px + 12, _mm256_castsi256_si128(High));
  StoreFourPixels(Px + 24, _mm256_extracti128_si256(Low, 1));
  StoreFourPixels(Px + 36, _mm256_extracti128_si256(High, 1));
}

constexpr int kVectorPixels = 16;
constexpr int kVectorOverrun = 2;
constexpr int kVectorSpan = kVectorPixels + kVectorOverrun;

__attribute__((target("avx2"))) inline void PaletteBlock(uint8_t* Px, int X, const TRowSlices& R, __m256i Shift) {
  const TGradientPlace Place = PlaceOf(IndexAt(R.Blue + X, Shift));
  StorePixels(Px + kBytesPerPixel * X, ChannelOf(Place, kBlueStops), ChannelOf(Place, kGreenStops),
              ChannelOf(Place, kRedStops));
}

__attribute__((target("avx2"))) inline void MixedBlock(uint8_t* Px, int X, const TRowSlices& R, __m256i Shift) {
  const __m256i Green = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(R.Green + X)));
  StorePixels(Px + kBytesPerPixel * X, ChannelOf(PlaceOf(IndexAt(R.Blue + X, Shift)), kBlueStops), Green,
              ChannelOf(PlaceOf(IndexAt(R.Red + X, Shift)), kRedStops));
}

// Pixels [From, To) in blocks of sixteen; the last block is moved back to
// end where the stretch ends, over pixels already written: a pixel depends
// on its x alone, so it is written again with the same bytes, and the plain
// code is left only the two pixels that a block's filler would overrun.
// Returns where the plain code goes on.
template <void (*Block)(uint8_t*, int, const TRowSlices&, __m256i)>
__attribute__((target("avx2"))) int VectorPixels(uint8_t* Px, int From, int To, const TRowSlices& R) {
  if (To - From < kVectorSpan) return From;
  const __m256i Shift = _mm256_set1_epi16(static_cast<short>(R.Shift));
  for (int X = From;; X = std::min(X + kVectorPixels, To - kVectorSpan)) {
    Block(Px, X, R, Shift);
    if (X + kVectorSpan >= To) break;
  }
  return To - kVectorOverrun;
}

// The same with 512-bit registers, thirty-two pixels at a time; a byte
// permutation across the whole register packs them into exactly their 96
// bytes, so a block writes nothing past its last pixel.
#define PLASMA_WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi")))

constexpr int kWidePixels = 32;

struct TGradientPlace512 {
  __m512i Select;
  __m512i Weight;
};

PLASMA_WIDE inline TGradientPlace512 WidePlaceOf(__m512i Index) {
  const __m512i Thrice = _mm512_add_epi16(Index, _mm512_slli_epi16(Index, 1));
  const __m512i W = _mm512_and_si512(Thrice, _mm512_set1_epi16(0xFF));
  const __m512i Select =
      _mm512_or_si512(_mm512_srli_epi16(Thrice, 8), _mm512_set1_epi16(static_cast<short>(0x8000)));
  const __mmask32 TakesStop = _mm512_cmplt_epu16_mask(W, _mm512_set1_epi16(2));
  const __mmask32 TakesNext = _mm512_cmpeq_epi16_mask(W, _mm512_set1_epi16(0xFF)) |
                              _mm512_cmpeq_epi16_mask(Index, _mm512_set1_epi16(TPlasma::TableMask));
  const __m512i Weight =
      _mm512_mask_blend_epi16(TakesNext, _mm512_maskz_mov_epi16(~TakesStop, W), _mm512_set1_epi16(256));
  return {Select, Weight};
}

PLASMA_WIDE inline __m512i WideChannelOf(const TGradientPlace512& Place, const TChannelStops& T) {
  const __m512i Stop = _mm512_shuffle_epi8(_mm512_load_si512(T.Stop), Place.Select);
  const __m512i Next = _mm512_shuffle_epi8(_mm512_load_si512(T.Next), Place.Select);
  return _mm512_srli_epi16(
      _mm512_add_epi16(_mm512_mullo_epi16(Stop, _mm512_sub_epi16(_mm512_set1_epi16(256), Place.Weight)),
                       _mm512_mullo_epi16(Next, Place.Weight)),
      8);
}

PLASMA_WIDE inline __m512i WideIndexAt(const uint16_t* Wave, __m512i Shift) {
  const __m512i W = _mm512_loadu_si512(Wave);
  return _mm512_and_si512(_mm512_add_epi16(W, Shift), _mm512_set1_epi16(TPlasma::TableMask));
}

// Where each byte of 32 packed pixels comes from: byte 2p + c of the
// blue-green words for blue and green, the low byte of red word p (byte
// 64 + 2p of the pair) for red.
struct TPackOrder {
  alignas(64) uint8_t First[64];  // output bytes 0 … 63
  alignas(64) uint8_t Rest[64];   // output bytes 64 … 95, then unused
};

constexpr TPackOrder PackOrder() {
  TPackOrder T{};
  for (int J = 0; J < kWidePixels * kBytesPerPixel; ++J) {
    const int Pixel = J / kBytesPerPixel, Channel = J % kBytesPerPixel;
    const auto From = static_cast<uint8_t>(Channel < 2 ? 2 * Pixel + Channel : 64 + 2 * Pixel);
    (J < 64 ? T.First[J] : T.Rest[J - 64]) = From;
  }
  return T;
}

constexpr TPackOrder kPackOrder = PackOrder();

PLASMA_WIDE inline void WideStorePixels(uint8_t* Px, __m512i Blue, __m512i Green, __m512i Red) {
  const __m512i BlueGreen = _mm512_or_si512(Blue, _mm512_slli_epi16(Green, 8));
  const __m512i First = _mm512_permutex2var_epi8(BlueGreen, _mm512_load_si512(kPackOrder.First), Red);
  const __m512i Rest = _mm512_permutex2var_epi8(BlueGreen, _mm512_load_si512(kPackOrder.Rest), Red);
  _mm512_storeu_si512(Px, First);
  _mm512_mask_storeu_epi8(Px + 64, ~__mmask64{0} >> 32, Rest);
}

PLASMA_WIDE inline void PaletteWideBlock(uint8_t* Px, int X, const TRowSlices& R, __m512i Shift) {
  const TGradientPlace512 Place = WidePlaceOf(WideIndexAt(R.Blue + X, Shift));
  WideStorePixels(Px + kBytesPerPixel * X, WideChannelOf(Place, kBlueStops), WideChannelOf(Place, kGreenStops),
                  WideChannelOf(Place, kRedStops));
}

PLASMA_WIDE inline void MixedWideBlock(uint8_t* Px, int X, const TRowSlices& R, __m512i Shift) {
  const __m512i Green = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(R.Green + X)));
  WideStorePixels(Px + kBytesPerPixel * X, WideChannelOf(WidePlaceOf(WideIndexAt(R.Blue + X, Shift)), kBlueStops),
                  Green, WideChannelOf(WidePlaceOf(WideIndexAt(R.Red + X, Shift)), kRedStops));
}

// Pixels [From, To) in blocks of thirty-two, the last moved back as above.
// Returns where narrower code goes on.
template <void (*Block)(uint8_t*, int, const TRowSlices&, __m512i)>
PLASMA_WIDE int WidePixels(uint8_t* Px, int From, int To, const TRowSlices& R) {
  if (To - From < kWidePixels) return From;
  const __m512i Shift = _mm512_set1_epi16(static_cast<short>(R.Shift));
  for (int X = From;; X = std::min(X + kWidePixels, To - kWidePixels)) {
    Block(Px, X, R, Shift);
    if (X + kWidePixels >= To) break;
  }
  return To;
}

// The widest code this processor runs.
TPlasma::TCode ProcessorCode() {
  static const TPlasma::TCode Best =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi")
          ? TPlasma::TCode::Avx512
      : __builtin_cpu_supports("avx2") ? TPlasma::TCode::Avx2
                                       : TPlasma::TCode::Plain;
  return Best;
}
#else
TPlasma::TCode ProcessorCode() { return TPlasma::TCode::Plain; }
#endif

TPlasma::TCode CodeLimit = TPlasma::TCode::Avx512;

}  // namespace

TPlasma::TPlasma(TComponent* AOwner) : TCustomControl(WindowOwner(AOwner)) {
  // Every frame covers the control; nothing needs erasing first.
  SetOpaque(true);
  SetAccessibleName("Plasma animation");
  FillTables();
  Palette = true;
  FFrameTimer.SetPrecise(true);
  FFrameTimer.SetInterval(FrameInterval);
  FFrameTimer.OnTimer = [this] {
    if (!IsDestroying()) FrameTick();
  };
  WatchParentSize();
}

TPlasma::~TPlasma() {
  SetDestroying();
  FFrameTimer.SetEnabled(false);
}

void TPlasma::FillTables() {
  for (int I = 0; I < TableSize; ++I) {
    const double Angle = 2.0 * std::numbers::pi * I / TableSize;
    FSinTable[I] = (static_cast<int32_t>(std::trunc(kWaveAmplitude * std::sin(Angle))) + kWaveAmplitude) & TableMask;
    FCosTable[I] = (static_cast<int32_t>(std::trunc(kWaveAmplitude * std::cos(Angle))) + kWaveAmplitude) & TableMask;
  }
  FillColorTable(FColorTable.data(), 0, TableSize - 1, kColorStops, std::size(kColorStops));
  for (int I = 0; I < 2 * TableSize; ++I) {
    FSinTwice[I] = static_cast<uint16_t>(FSinTable[I & TableMask]);
    FGreenBackwardsTwice[I] = FColorTable[(TableSize - I) & TableMask].g;
  }
}

void TPlasma::SetActive(bool Value) {
  FActive = Value;
  FFrameTimer.SetEnabled(Value);
}

void TPlasma::SetAlign(TAlign Value) {
  FAlign = Value;
  FollowParent();
}

void TPlasma::FollowParent() {
  if (FAlign == alClient && HasParent()) SetBounds(ParentClientRect());
}

void TPlasma::FitFrameToControl() { FFrameDIB.SetSize(Width(), Height(), kPictureBits); }

void TPlasma::Resized() { FitFrameToControl(); }

void TPlasma::FrameTick() {
  if (FFrameDIB.Width() != Width() || FFrameDIB.Height() != Height()) FitFrameToControl();
  RenderFrame();
}

void TPlasma::MovePhases() {
  // The phases grow without bound; they wrap as 32-bit two's complement
  // values do, and only their low 10 bits are ever used.
  const auto Add = [](int32_t Phase, int Step) {
    return static_cast<int32_t>(static_cast<uint32_t>(Phase) + static_cast<uint32_t>(Step));
  };
  if (Jiggle) {
    std::uniform_int_distribution<int> Draw(0, kJiggleSpan - 1);
    FPhase1 = Add(FPhase1, Draw(FRandom) - kJiggleOffset);
    FPhase2 = Add(FPhase2, Draw(FRandom) - kJiggleOffset);
  } else {
    FPhase1 = Add(FPhase1, 1);
    FPhase2 = Add(FPhase2, 2);
  }
}

void TPlasma::LimitCode(TCode Widest) { CodeLimit = Widest; }

void TPlasma::PreferPlainCode(bool Value) { LimitCode(Value ? TCode::Plain : TCode::Avx512); }

void TPlasma::ComputeFrame() {
  const int Height = FFrameDIB.Height();
  if (Smooth) {
    // A no-op while the sizes agree, so the average carries over from frame
    // to frame; a new size starts it from black.
    FSmoothDIB.SetSizeFrom(FFrameDIB);
    // A band of rows at a time, averaged while it is still in the cache.
    constexpr int kBandRows = 8;
    for (int First = 0; First < Height; First += kBandRows) {
      const int Rows = std::min(kBandRows, Height - First);
      ComputeRows(First, Rows);
      FSmoothDIB.Average(FSmoothDIB, FFrameDIB, First, Rows);
    }
  } else {
    ComputeRows(0, Height);
  }
}

void TPlasma::ComputeRows(int FirstRow, int RowCount) {
  const int Width = FFrameDIB.Width();
  if (Width == 0 || RowCount == 0) return;
  const int32_t* S = FSinTable.data();
  const int32_t* C = FCosTable.data();
  const TFColorA* K = FColorTable.data();
  const uint16_t* S2 = FSinTwice.data();
  const uint8_t* G2 = FGreenBackwardsTwice.data();
  // Unsigned, so that sums and differences wrap and the mask takes the low
  // 10 bits of their two's complement value.
  const uint32_t P1 = static_cast<uint32_t>(FPhase1);
  const uint32_t P2 = static_cast<uint32_t>(FPhase2);
  const TCode Code = std::min(CodeLimit, ProcessorCode());
  uint8_t* Row = FFrameDIB.Bits() + static_cast<size_t>(FirstRow) * FFrameDIB.BytesPerLine();
  const uint32_t End = static_cast<uint32_t>(FirstRow + RowCount);
  for (uint32_t Y = static_cast<uint32_t>(FirstRow); Y < End; ++Y, Row += FFrameDIB.BytesPerLine()) {
    const uint32_t A = static_cast<uint32_t>(S[(Y + P2) & kMask]);
    const uint32_t B = static_cast<uint32_t>(C[(Y + P1) & kMask]);
    const uint32_t G = static_cast<uint32_t>(S[(A + B) & kMask]);
    for (int From = 0; From < Width; From += TableSize) {
      // One stretch of up to 1024 pixels, counted from its own start.
      const int Count = std::min(Width - From, TableSize);
      uint8_t* Px = Row + kBytesPerPixel * From;
      const uint32_t X0 = static_cast<uint32_t>(From);
      const TRowSlices R{S2 + ((A + X0) & kMask), S2 + ((X0 - A) & kMask), G2 + ((A - G + X0) & kMask), B};
      // The row's last pixel writes only its own three bytes.
      const int Last = From + Count == Width ? Count - 1 : Count;
      int X = 0;
      if (Palette) {
#ifdef PLASMA_HAS_AVX2_CODE
        if (Code >= TCode::Avx512) X = WidePixels<PaletteWideBlock>(Px, X, Last, R);
        if (Code >= TCode::Avx2) X = VectorPixels<PaletteBlock>(Px, X, Last, R);
#endif
        PalettePixels(Px, X, Last, R, K);
        if (Last != Count) std::memcpy(Px + kBytesPerPixel * Last, &K[(R.Blue[Last] + B) & kMask], kBytesPerPixel);
      } else {
#ifdef PLASMA_HAS_AVX2_CODE
        if (Code >= TCode::Avx512) X = WidePixels<MixedWideBlock>(Px, X, Last, R);
        if (Code >= TCode::Avx2) X = VectorPixels<MixedBlock>(Px, X, Last, R);
#endif
        MixedPixels(Px, X, Last, R, K);
        if (Last != Count) {
          const TFColorA P = MixedPixel(Last, R, K);
          std::memcpy(Px + kBytesPerPixel * Last, &P, kBytesPerPixel);
        }
      }
    }
  }
}

void TPlasma::RenderFrame() {
  MovePhases();
  ComputeFrame();
  const TFastDIB* Shown = Smooth ? &FSmoothDIB : &FFrameDIB;
  if (Shown->Width() == 0 || Shown->Height() == 0) return;
  // On the screen at once, as drawing straight onto the window would.
  FFramePicture = Shown;
  Repaint();
  FFramePicture = nullptr;
}

void TPlasma::Paint(TCanvas& Canvas, const TRect& Dirty) {
  const TFastDIB& Picture = FFramePicture ? *FFramePicture : FFrameDIB;
  // What the picture does not cover shows the control's background: the
  // strip right of it and the strip below it.
  const TRect Covered(0, 0, Picture.Width(), Picture.Height());
  const TColor Background = BackgroundColor();
  const TRect Right = Dirty.Intersected(TRect(Covered.Right, Dirty.Top, Dirty.Right, Dirty.Bottom));
  const TRect Below = Dirty.Intersected(TRect(Dirty.Left, Covered.Bottom, Covered.Right, Dirty.Bottom));
  if (!Right.IsEmpty()) Canvas.FillRect(Right, Background);
  if (!Below.IsEmpty()) Canvas.FillRect(Below, Background);
  Canvas.Draw(0, 0, Picture);
}
