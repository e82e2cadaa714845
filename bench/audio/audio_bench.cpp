// Plays a module once through the audio library, as fast as SDL's disk
// driver takes it (into /dev/null), and prints the process's CPU seconds
// for it. Usage: audio_bench SUPPORT_DIR MODULE
#include "audio/Dynamic_Bass09.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>

namespace B = Dynamic_Bass09;

namespace {
double CpuSeconds() {
  rusage Usage{};
  ::getrusage(RUSAGE_SELF, &Usage);
  const auto Seconds = [](const timeval& T) { return static_cast<double>(T.tv_sec) + T.tv_usec / 1e6; };
  return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SUPPORT_DIR MODULE\n", argv[0]);
    return 2;
  }
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  ::setenv("SDL_DISKAUDIODELAY", "0", 1);
  if (!LoadBassLibrary(argv[1], "bass.dll")) {
    std::fprintf(stderr, "bass.dll cannot be loaded from %s\n", argv[1]);
    return 1;
  }
  if (!B::BASS_Init(-1, 44100, 0, nullptr)) {
    std::fprintf(stderr, "BASS_Init failed: %d\n", B::BASS_ErrorGetCode());
    return 1;
  }
  const HMUSIC Music = B::BASS_MusicLoad(0, argv[2], 0, 0, BASS_MUSIC_RAMP);
  if (!Music) {
    std::fprintf(stderr, "%s cannot be loaded: %d\n", argv[2], B::BASS_ErrorGetCode());
    return 1;
  }
  const double Before = CpuSeconds();
  B::BASS_MusicPlay(Music);
  while (B::BASS_ChannelIsActive(Music) == BASS_ACTIVE_PLAYING)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double Used = CpuSeconds() - Before;
  UnloadBassLibrary();
  std::printf("%.6f\n", Used);
  return 0;
}
