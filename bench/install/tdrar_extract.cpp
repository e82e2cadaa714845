// Extracts an archive through TdRar the way the installation window does:
// a gauge follows every data block, the message loop runs between blocks
// (at most every 3 ms, as the window's run lets it) and after every entry,
// the label after every entry, and a second gauge counts the volumes. Exit code 0
// when the run ended normally. Used by bench_rar as a child process.
//
// usage: bench_tdrar_extract LIBRARY_FOLDER ARCHIVE DEST
#include "install/RTdunRar.h"
#include "platform/Application.h"
#include "platform/Gauges.h"

#include <QApplication>
#include <chrono>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication App(argc, argv);
  TGauge Current(nullptr), Total(nullptr);
  Total.SetMaxValue(1000);
  TdRar Rar(nullptr);
  Rar.Path2UnrarDll = argv[1];
  Rar.Archivefilename = argv[2];
  Rar.TargetDirectory = argv[3];
  int32_t Last = 0;
  Rar.OnError = [&](TComponent*, int32_t Code) { Last = Code; };
  std::chrono::steady_clock::time_point LastIdle;
  Rar.OnProcessData = [&](TComponent*, unsigned char*, int32_t, int32_t Position) {
    Current.SetProgress(Position);
    const auto Now = std::chrono::steady_clock::now();
    if (Now - LastIdle >= std::chrono::milliseconds(3)) {
      LastIdle = Now;
      Application().ProcessMessages();
    }
    return Rar.Stop ? 0 : 1;
  };
  Rar.OnExtract = [&](TComponent*, TRARHeaderData H, bool) {
    Current.SetMaxValue(static_cast<int32_t>(std::min<uint32_t>(H.UnpSize, INT32_MAX)));
    Application().ProcessMessages();
  };
  Rar.OnVolumeChange = [&](TComponent*, char*, int32_t) {
    Total.AddProgress(1);
    return 1;
  };
  return Rar.Extract() == 10 && Last == 10 ? 0 : 1;
}
