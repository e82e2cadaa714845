// One plasma frame of the credits window's size against a plain memset of
// the same picture; the plasma's processor share at its frame rate.
// Prints name<TAB>ours<TAB>peer<TAB>ratio lines.

#include "controls/Plasma.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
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

void Line(const char* Name, double Ours, double Peer) {
  if (Peer > 0)
    std::printf("%s\t%.1f\t%.1f\t%.3f\n", Name, Ours, Peer, Ours / Peer);
  else
    std::printf("%s\t%.1f\t-\t-\n", Name, Ours);
  std::fflush(stdout);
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
  Line(Name, Ours, Peer);
}

double ProcessSeconds() {
  timespec T;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) / 1e9;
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
  QEventLoop Loop;
  QTimer::singleShot(Seconds * 1000, &Loop, &QEventLoop::quit);
  QElapsedTimer Wall;
  const double CpuStart = ProcessSeconds();
  Wall.start();
  Loop.exec();
  const double Cpu = ProcessSeconds() - CpuStart;
  const double Elapsed = Wall.nsecsElapsed() / 1e9;
  Host.Plasma->SetActive(false);
  Line("credits_plasma_50ms_cpu_pct", 100.0 * Cpu / Elapsed, 0);
  Line("credits_plasma_frames_per_s", Frames / Elapsed, 1000.0 / TPlasma::FrameInterval);
}

}  // namespace

int main(int Argc, char** Argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(Argc, Argv);
  if (qEnvironmentVariableIsSet("PLASMA_PLAIN")) TPlasma::PreferPlainCode(true);
  const int Seconds = std::max(1, qEnvironmentVariableIntValue("PLASMA_BENCH_SECONDS") ?: 3);
  FrameBench("plasma_frame_396x292_palette_us", true, false);
  FrameBench("plasma_frame_396x292_no_palette_us", false, false);
  FrameBench("plasma_frame_396x292_smooth_us", false, true);
  RunningBench(Seconds);
  return 0;
}
