#pragma once
// What the benchmark programs share: the figure line, and the processor
// share of the message loop running on its own for a while.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <ctime>

// name<TAB>ours<TAB>peer<TAB>ratio; a figure without a peer prints "-".
inline void PrintFigure(const char* Name, double Ours, double Peer) {
  if (Peer > 0)
    std::printf("%s\t%.1f\t%.1f\t%.3f\n", Name, Ours, Peer, Ours / Peer);
  else
    std::printf("%s\t%.1f\t-\t-\n", Name, Ours);
  std::fflush(stdout);
}

inline double ProcessSeconds() {
  timespec T;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) / 1e9;
}

struct TLoopRun {
  double CpuPercent;      // of one core
  double ElapsedSeconds;  // wall clock
};

// Runs the message loop for Seconds and measures what it cost.
inline TLoopRun RunMessageLoop(int Seconds) {
  QEventLoop Loop;
  QTimer::singleShot(Seconds * 1000, &Loop, &QEventLoop::quit);
  QElapsedTimer Wall;
  const double CpuStart = ProcessSeconds();
  Wall.start();
  Loop.exec();
  const double Cpu = ProcessSeconds() - CpuStart;
  const double Elapsed = Wall.nsecsElapsed() / 1e9;
  return {100.0 * Cpu / Elapsed, Elapsed};
}
