#include "controls/Plasma.h"

#include "platform/SysUtils.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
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

QWidget* OwnerWidget(TComponent* AOwner) {
  auto* Widget = dynamic_cast<QWidget*>(AOwner);
  if (!Widget) throw Exception("A plasma needs a window to be placed on, and its owner is none.");
  return Widget;
}

// A row's three lookups, turned into slices: every wave index of a row is
// the pixel's x plus a constant, so with the tables written out twice over
// a row reads them as runs of consecutive entries, up to 1024 pixels at a
// time (after that the pattern starts over). Only the colour table is read
// at scattered places.
struct TRowSlices {
  const int32_t* Blue;   // sine entries for the blue (or only) index
  const int32_t* Red;    // sine entries for the red index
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

// Eight pixels at a time: the sine slices are plain loads, the colour
// entries one gather, and the eight 4-byte entries are packed to 24 bytes.
// Each 16-byte store carries 12 bytes of pixels and 4 of filler that the
// next store (or the plain code after the loop) overwrites, so the loop
// stops two pixels short of where the row's pixels end.
__attribute__((target("avx2"))) inline void StorePacked(uint8_t* Px, __m256i Colours) {
  const __m256i Pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                        0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i Packed = _mm256_shuffle_epi8(Colours, Pack);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Px), _mm256_castsi256_si128(Packed));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Px + 12), _mm256_extracti128_si256(Packed, 1));
}

__attribute__((target("avx2"))) int PalettePixelsAvx2(uint8_t* Px, int From, int To, const TRowSlices& R,
                                                      const TFColorA* K) {
  const __m256i Shift = _mm256_set1_epi32(static_cast<int>(R.Shift));
  const __m256i Mask = _mm256_set1_epi32(kMask);
  const int* Table = reinterpret_cast<const int*>(K);
  int X = From;
  for (; X + 10 <= To; X += 8) {
    const __m256i Wave = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(R.Blue + X));
    const __m256i Index = _mm256_and_si256(_mm256_add_epi32(Wave, Shift), Mask);
    StorePacked(Px + kBytesPerPixel * X, _mm256_i32gather_epi32(Table, Index, 4));
  }
  return X;
}

__attribute__((target("avx2"))) int MixedPixelsAvx2(uint8_t* Px, int From, int To, const TRowSlices& R,
                                                    const TFColorA* K) {
  const __m256i Shift = _mm256_set1_epi32(static_cast<int>(R.Shift));
  const __m256i Mask = _mm256_set1_epi32(kMask);
  const __m256i BlueByte = _mm256_set1_epi32(0x0000FF);
  const __m256i RedByte = _mm256_set1_epi32(0xFF0000);
  const int* Table = reinterpret_cast<const int*>(K);
  int X = From;
  for (; X + 10 <= To; X += 8) {
    const __m256i BlueWave = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(R.Blue + X));
    const __m256i RedWave = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(R.Red + X));
    const __m256i Blue = _mm256_and_si256(
        _mm256_i32gather_epi32(Table, _mm256_and_si256(_mm256_add_epi32(BlueWave, Shift), Mask), 4), BlueByte);
    const __m256i Red = _mm256_and_si256(
        _mm256_i32gather_epi32(Table, _mm256_and_si256(_mm256_add_epi32(RedWave, Shift), Mask), 4), RedByte);
    const __m256i Green = _mm256_slli_epi32(
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(R.Green + X))), 8);
    StorePacked(Px + kBytesPerPixel * X, _mm256_or_si256(_mm256_or_si256(Blue, Red), Green));
  }
  return X;
}

bool CpuHasAvx2() {
  static const bool Has = __builtin_cpu_supports("avx2");
  return Has;
}
#endif

bool UsePlainCodeOnly = false;

}  // namespace

TPlasma::TPlasma(TComponent* AOwner) : QWidget(OwnerWidget(AOwner)), TComponent(AOwner) {
  // Every frame covers the control; nothing needs erasing first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  FillTables();
  Palette = true;
  FFrameTimer.setTimerType(Qt::PreciseTimer);
  FFrameTimer.setInterval(FrameInterval);
  QObject::connect(&FFrameTimer, &QTimer::timeout, this, [this] {
    if (!IsDestroying()) FrameTick();
  });
  parentWidget()->installEventFilter(this);
}

TPlasma::~TPlasma() {
  SetDestroying();
  FFrameTimer.stop();
}

void TPlasma::FillTables() {
  for (int I = 0; I < TableSize; ++I) {
    const double Angle = 2.0 * std::numbers::pi * I / TableSize;
    FSinTable[I] = (static_cast<int32_t>(std::trunc(kWaveAmplitude * std::sin(Angle))) + kWaveAmplitude) & TableMask;
    FCosTable[I] = (static_cast<int32_t>(std::trunc(kWaveAmplitude * std::cos(Angle))) + kWaveAmplitude) & TableMask;
  }
  FillColorTable(FColorTable.data(), 0, TableSize - 1, kColorStops, std::size(kColorStops));
  for (int I = 0; I < 2 * TableSize; ++I) {
    FSinTwice[I] = FSinTable[I & TableMask];
    FGreenBackwardsTwice[I] = FColorTable[(TableSize - I) & TableMask].g;
  }
}

void TPlasma::SetActive(bool Value) {
  FActive = Value;
  if (Value)
    FFrameTimer.start();
  else
    FFrameTimer.stop();
}

void TPlasma::SetAlign(TAlign Value) {
  FAlign = Value;
  FollowParent();
}

void TPlasma::FollowParent() {
  if (FAlign == alClient && parentWidget()) setGeometry(parentWidget()->rect());
}

bool TPlasma::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == parentWidget() && Event->type() == QEvent::Resize) FollowParent();
  return QWidget::eventFilter(Watched, Event);
}

void TPlasma::FitFrameToControl() { FFrameDIB.SetSize(width(), height(), kPictureBits); }

void TPlasma::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FitFrameToControl();
}

void TPlasma::FrameTick() {
  if (FFrameDIB.Width() != width() || FFrameDIB.Height() != height()) FitFrameToControl();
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

void TPlasma::PreferPlainCode(bool Value) { UsePlainCodeOnly = Value; }

void TPlasma::ComputeFrame() {
  const int Width = FFrameDIB.Width();
  const int Height = FFrameDIB.Height();
  if (Width == 0 || Height == 0) return;
  const int32_t* S = FSinTable.data();
  const int32_t* C = FCosTable.data();
  const TFColorA* K = FColorTable.data();
  const int32_t* S2 = FSinTwice.data();
  const uint8_t* G2 = FGreenBackwardsTwice.data();
  // Unsigned, so that sums and differences wrap and the mask takes the low
  // 10 bits of their two's complement value.
  const uint32_t P1 = static_cast<uint32_t>(FPhase1);
  const uint32_t P2 = static_cast<uint32_t>(FPhase2);
#ifdef PLASMA_HAS_AVX2_CODE
  const bool Vector = !UsePlainCodeOnly && CpuHasAvx2();
#else
  const bool Vector = false;
#endif
  uint8_t* Row = FFrameDIB.Bits();
  for (uint32_t Y = 0; Y < static_cast<uint32_t>(Height); ++Y, Row += FFrameDIB.BytesPerLine()) {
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
        if (Vector) X = PalettePixelsAvx2(Px, X, Last, R, K);
#endif
        PalettePixels(Px, X, Last, R, K);
        if (Last != Count) std::memcpy(Px + kBytesPerPixel * Last, &K[(R.Blue[Last] + B) & kMask], kBytesPerPixel);
      } else {
#ifdef PLASMA_HAS_AVX2_CODE
        if (Vector) X = MixedPixelsAvx2(Px, X, Last, R, K);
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
  const TFastDIB* Shown = &FFrameDIB;
  if (Smooth) {
    // A no-op while the sizes agree, so the average carries over from frame
    // to frame; a new size starts it from black.
    FSmoothDIB.SetSizeFrom(FFrameDIB);
    FSmoothDIB.Average(FSmoothDIB, FFrameDIB);
    Shown = &FSmoothDIB;
  }
  if (Shown->Width() == 0 || Shown->Height() == 0) return;
  // On the screen at once, as drawing straight onto the window would.
  FFramePicture = Shown;
  repaint();
  FFramePicture = nullptr;
}

void TPlasma::paintEvent(QPaintEvent* Event) {
  QPainter Painter(this);
  const TFastDIB& Picture = FFramePicture ? *FFramePicture : FFrameDIB;
  // What the picture does not cover shows the control's background.
  const QRegion Uncovered = QRegion(Event->rect()) - QRect(0, 0, Picture.Width(), Picture.Height());
  for (const QRect& R : Uncovered) Painter.fillRect(R, palette().window());
  Picture.Draw(Painter, 0, 0);
}
