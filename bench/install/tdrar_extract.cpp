// Extracts an archive through TdRar the way the installation window does:
// a gauge follows every data block, the label and the message loop run
// after every entry, and a second gauge counts the volumes. Exit code 0
// when the run ended normally. Used by bench_rar as a child process.
//
// usage: bench_tdrar_extract LIBRARY_FOLDER ARCHIVE DEST
#include "install/RTdunRar.h"
#include "platform/Application.h"
#include "platform/Gauges.h"

#include <QApplication>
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
  Rar.OnProcessData = [&](TComponent*, unsigned char*, int32_t, int32_t Position) {
    Current.SetProgress(Position);
    return 1;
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
