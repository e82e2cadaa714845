#include "controls/Plasma.h"

#include "platform/SysUtils.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <cstring>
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

// Writes a row of Width pixels from Pixel(x), each a 4-byte colour entry:
// four bytes at once, the fourth overwritten by the next pixel; the last
// pixel writes only its three, so nothing past the row is touched.
template <class PixelAt>
inline void FillRow(uint8_t* Px, int Width, PixelAt Pixel) {
  const uint32_t Last = static_cast<uint32_t>(Width) - 1;
  for (uint32_t X = 0; X < Last; ++X, Px += kBytesPerPixel) {
    const TFColorA C = Pixel(X);
    std::memcpy(Px, &C, sizeof C);
  }
  const TFColorA C = Pixel(Last);
  std::memcpy(Px, &C, kBytesPerPixel);
}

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

void TPlasma::ComputeFrame() {
  const int Width = FFrameDIB.Width();
  const int Height = FFrameDIB.Height();
  if (Width == 0 || Height == 0) return;
  const int32_t* S = FSinTable.data();
  const int32_t* C = FCosTable.data();
  const TFColorA* K = FColorTable.data();
  // Unsigned, so that sums and differences wrap and the mask takes the low
  // 10 bits of their two's complement value.
  constexpr uint32_t M = TableMask;
  const uint32_t P1 = static_cast<uint32_t>(FPhase1);
  const uint32_t P2 = static_cast<uint32_t>(FPhase2);
  uint8_t* Row = FFrameDIB.Bits();
  for (uint32_t Y = 0; Y < static_cast<uint32_t>(Height); ++Y, Row += FFrameDIB.BytesPerLine()) {
    const uint32_t A = static_cast<uint32_t>(S[(Y + P2) & M]);
    const uint32_t B = static_cast<uint32_t>(C[(Y + P1) & M]);
    if (Palette) {
      FillRow(Row, Width, [=](uint32_t X) { return K[(S[(A + X) & M] + B) & M]; });
    } else {
      const uint32_t G = static_cast<uint32_t>(S[(A + B) & M]);
      FillRow(Row, Width, [=](uint32_t X) {
        return TFColorA{K[(S[(A + X) & M] + B) & M].b, K[(G - (A + X)) & M].g, K[(S[(X - A) & M] + B) & M].r, 0};
      });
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
