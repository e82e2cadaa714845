// Shape building for a skin and for a noisy picture, against subtracting
// the key runs one by one; the scrolling text's processor cost at 5 ms.
// Prints name<TAB>ours<TAB>peer<TAB>ratio lines.

#include "../BenchSupport.h"
#include "app/uSkinForm.h"
#include "controls/MyButton.h"
#include "controls/MyScroller.h"
#include "platform/Graphics.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

QImage SkinLike() {
  // An ellipse of shaded, slightly noisy content (as a decoded JPEG is) on
  // an exact key colour.
  QImage Skin(320, 240, QImage::Format_RGB32);
  Skin.fill(qRgb(0, 0, 0));
  QPainter Painter(&Skin);
  Painter.setPen(Qt::NoPen);
  QLinearGradient Shade(0, 0, 320, 240);
  Shade.setColorAt(0, QColor(40, 60, 120));
  Shade.setColorAt(1, QColor(200, 180, 90));
  Painter.setBrush(Shade);
  Painter.drawEllipse(QRect(2, 2, 316, 236));
  // A hole in the key colour inside the ellipse, so some rows have a key run in the middle as well
  // as at both ends.
  Painter.setBrush(QColor(0, 0, 0));
  Painter.drawEllipse(QRect(150, 110, 20, 20));
  Painter.end();
  // The fixed seed gives the same noise in every run, which keeps figures comparable.
  QRandomGenerator Random(7);
  for (int Y = 0; Y < 240; ++Y)
    for (int X = 0; X < 320; ++X) {
      const QRgb P = Skin.pixel(X, Y);
      // Key pixels are left alone so that the key stays exact. The others gain 0 to 2 in blue and
      // cannot turn into the key, since the gradient's red is never below 40.
      if (P != qRgb(0, 0, 0)) Skin.setPixel(X, Y, qRgb(qRed(P), qGreen(P), (qBlue(P) + Random.bounded(3)) % 256));
    }
  return Skin;
}

QImage Noisy() {
  QImage Picture(320, 240, QImage::Format_RGB32);
  QRandomGenerator Random(11);
  // A coin toss for each pixel makes key runs about two pixels long, roughly 19200 in the picture:
  // the costly case for subtracting runs singly.
  for (int Y = 0; Y < 240; ++Y)
    for (int X = 0; X < 320; ++X) Picture.setPixel(X, Y, Random.bounded(2) ? qRgb(255, 0, 255) : qRgb(20, 40, 60));
  // OneByOne takes the key from the top left pixel, so this fixes magenta as the key whatever the
  // generator gave.
  Picture.setPixel(0, 0, qRgb(255, 0, 255));
  return Picture;
}

// The region the slow way: every key run subtracted on its own.
QRegion OneByOne(QImage& Bitmap) {
  // Converts the caller's image in place; the loop below relies on three bytes a pixel.
  ConvertTo24Bit(Bitmap);
  QRegion Shape(0, 0, Bitmap.width(), Bitmap.height());
  const uchar* Top = Bitmap.constScanLine(0);
  for (int Y = 0; Y < Bitmap.height(); ++Y) {
    const uchar* P = Bitmap.constScanLine(Y);
    // -1 means that no key run is open; otherwise it holds the run's first column.
    int Start = -1;
    for (int X = 0; X < Bitmap.width(); ++X, P += 3) {
      if (P[0] == Top[0] && P[1] == Top[1] && P[2] == Top[2]) {
        if (Start < 0) Start = X;
      } else if (Start >= 0) {
        // X is the first column after the run: key pixels at 2 to 4 are closed at X = 5, as start
        // 2 and width 3.
        Shape -= QRegion(Start, Y, X - Start, 1);
        Start = -1;
      }
    }
    // A run that reaches the right edge meets no other pixel to close it, so it is subtracted
    // here.
    if (Start >= 0) Shape -= QRegion(Start, Y, Bitmap.width() - Start, 1);
  }
  return Shape;
}

// Median microseconds a call, over enough calls to fill MinMs.
double MedianMicros(const std::function<void()>& Call, int MinMs, int MaxRuns) {
  std::vector<double> Times;
  QElapsedTimer Total;
  Total.start();
  // At least three calls are made even when they overrun MinMs, but MaxRuns has the last word and
  // must be 1 or more, or there is no median to return.
  while ((Total.elapsed() < MinMs || Times.size() < 3) && static_cast<int>(Times.size()) < MaxRuns) {
    QElapsedTimer One;
    One.start();
    Call();
    Times.push_back(One.nsecsElapsed() / 1000.0);
  }
  std::sort(Times.begin(), Times.end());
  return Times[Times.size() / 2];
}

void ShapeBench(const char* Name, const QImage& Picture) {
  QRegion Ours, Peer;
  // Each call starts from a fresh copy of the picture. With a shared one, OneByOne would find it
  // already converted from its second call on, and its timing would leave that work out.
  const double OursUs = MedianMicros([&] { QImage Copy = Picture; Ours = TSkinForm::CreateShapeRegion(Copy); }, 500, 2000);
  const double PeerUs = MedianMicros([&] { QImage Copy = Picture; Peer = OneByOne(Copy); }, 500, 20);
  // The exclusive or keeps the pixels that only one region has, so empty means both shapes are the
  // same and the times are comparable.
  if (!Ours.xored(Peer).isEmpty()) {
    std::fprintf(stderr, "%s: the two ways disagree\n", Name);
    std::exit(1);
  }
  PrintFigure(Name, OursUs, PeerUs);
}

class TBenchForm : public TSkinForm {
public:
  explicit TBenchForm(bool Transparent) : TSkinForm(nullptr) {
    ScrollingText = new TMyScroller(this);
    ScrollingText->SetName("ScrollingText");
    ScrollingText->SetBounds(8, 200, 298, 30);
    ScrollingText->SetInterval(5);
    ScrollingText->SetTransparent(Transparent);
    QFont Font("Times New Roman");
    Font.setPixelSize(19);
    Font.setBold(true);
    Font.setItalic(true);
    ScrollingText->setFont(Font);
    ScrollingText->SetFontColor(clNavy);
    ScrollingText->SetStrings({"Welcome to the installer - press Install to begin, NFO to read about it"});
    imgBack->SetPicture(SkinLike());
    FinishCreate(nullptr);
  }
  TMyScroller* ScrollingText;
};

void ScrollerBench(const char* CpuName, const char* RateName, bool Transparent, int Seconds) {
  TBenchForm Form(Transparent);
  Form.show();
  // Handles the events of showing the form first, so they do not count in the measured loop.
  QApplication::processEvents();
  long Ticks = 0;
  // The timer's events arrive while RunMessageLoop runs, so Ticks grows there and is read after it
  // returns.
  QObject::connect(&Form.ScrollingText->ScrollTimer(), &QTimer::timeout, [&] { ++Ticks; });
  Form.ScrollingText->SetActive(true);
  const TLoopRun Run = RunMessageLoop(Seconds);
  Form.ScrollingText->SetActive(false);
  PrintFigure(CpuName, Run.CpuPercent, 0);
  // Ticks a second against the 200 a 5 ms timer asks for.
  PrintFigure(RateName, Ticks / Run.ElapsedSeconds, 200.0);
}

}  // namespace

int main(int Argc, char** Argv) {
  // Has to be set before QApplication is constructed, which picks the platform; a value from the
  // caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(Argc, Argv);
  // Unset, zero or unreadable values give 0 and so become 3; a negative one is raised to 1, so the
  // run time is never zero.
  const int Seconds = std::max(1, qEnvironmentVariableIntValue("SKIN_BENCH_SECONDS") ?: 3);

  ShapeBench("shape_skin_320x240_us", SkinLike());
  ShapeBench("shape_noisy_320x240_us", Noisy());
  ScrollerBench("scroller_transparent_5ms_cpu_pct", "scroller_transparent_5ms_ticks_per_s", true, Seconds);
  ScrollerBench("scroller_opaque_5ms_cpu_pct", "scroller_opaque_5ms_ticks_per_s", false, Seconds);
  return 0;
}
