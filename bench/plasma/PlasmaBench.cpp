// One plasma frame of the credits window's size against a plain memset of
// the same picture; the plasma's processor share at its frame rate.
// Prints name<TAB>ours<TAB>peer<TAB>ratio lines.

#include "../BenchSupport.h"
#include "controls/Plasma.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 396;
constexpr int kHeight = 292;

class THost : public TForm {
public:
  THost() : TForm(nullptr) {
    resize(kWidth, kHeight);
    Plasma = new TPlasma(this);
    Plasma->SetAlign(alClient);
  }
  TPlasma* Plasma;
};

// Median microseconds a call of each, over enough turns to fill MinMs;
// the two take turns, so that a busy machine weighs on both alike.
std::pair<double, double> MedianMicros(const std::function<void()>& Ours, const std::function<void()>& Peer,
                                       int MinMs) {
  std::vector<double> OursTimes, PeerTimes;
  QElapsedTimer Total;
  Total.start();
  auto Time = [](const std::function<void()>& Call) {
    QElapsedTimer One;
    One.start();
    Call();
    return One.nsecsElapsed() / 1000.0;
  };
  while (Total.elapsed() < MinMs || OursTimes.size() < 5) {
    OursTimes.push_back(Time(Ours));
    PeerTimes.push_back(Time(Peer));
  }
  std::sort(OursTimes.begin(), OursTimes.end());
  std::sort(PeerTimes.begin(), PeerTimes.end());
  return {OursTimes[OursTimes.size() / 2], PeerTimes[PeerTimes.size() / 2]};
}

// The frame's computation (the host is not shown, so nothing is drawn)
// against clearing the same bytes.
void FrameBench(const char* Name, bool Palette, bool Smooth) {
  THost Host;
  TPlasma& P = *Host.Plasma;
  P.Palette = Palette;
  P.Smooth = Smooth;
  P.FrameTick();  // sizes the picture
  auto& Frame = const_cast<TFastDIB&>(P.FrameDIB());
  const auto [Ours, Peer] = MedianMicros([&] { P.RenderFrame(); },
                                         [&] {
                                           std::memset(Frame.Bits(), 0, Frame.Size());
                                           asm volatile("" : : "r"(Frame.Bits()) : "memory");  // the bytes count as used
                                         },
                                         800);
  PrintFigure(Name, Ours, Peer);
}

// As the credits window runs it: shown, without the palette, a frame every
// 50 ms drawn on the window.
void RunningBench(int Seconds) {
  THost Host;
  Host.Plasma->Palette = false;
  Host.show();
  QApplication::processEvents();
  long Frames = 0;
  QObject::connect(&Host.Plasma->FrameTimer(), &QTimer::timeout, [&] { ++Frames; });
  Host.Plasma->SetActive(true);
  const TLoopRun Run = RunMessageLoop(Seconds);
  Host.Plasma->SetActive(false);
  PrintFigure("credits_plasma_50ms_cpu_pct", Run.CpuPercent, 0);
  PrintFigure("credits_plasma_frames_per_s", Frames / Run.ElapsedSeconds, 1000.0 / TPlasma::FrameInterval);
}

}  // namespace

int main(int Argc, char** Argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(Argc, Argv);
  if (qEnvironmentVariableIsSet("PLASMA_AVX2")) TPlasma::LimitCode(TPlasma::TCode::Avx2);
  if (qEnvironmentVariableIsSet("PLASMA_PLAIN")) TPlasma::LimitCode(TPlasma::TCode::Plain);
  const int Seconds = std::max(1, qEnvironmentVariableIntValue("PLASMA_BENCH_SECONDS") ?: 3);
  FrameBench("plasma_frame_396x292_palette_us", true, false);
  FrameBench("plasma_frame_396x292_no_palette_us", false, false);
  FrameBench("plasma_frame_396x292_smooth_us", false, true);
  RunningBench(Seconds);
  return 0;
}
