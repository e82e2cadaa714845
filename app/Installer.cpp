// Program entry: reads the design data the installer carries, creates the
// windows in their order and runs the message loop; or, asked on the
// command line, installs unattended without any window.

#include "app/StandardOutput.h"
#include "app/uCredits.h"
#include "app/uMain.h"
#include "app/uNFOViewer.h"
#include "app/Unattended.h"
#include "app/uChooseDir.h"
#include "app/uInstall.h"
#include "platform/Application.h"
#include "platform/DesignData.h"
#include "platform/FileUtils.h"
#include "platform/MessageBoxes.h"
#include "payload/Payload.h"
#include "platform/Signals.h"
#include "platform/WindowHints.h"
#include "platform/SysUtils.h"
#include "storage/acFileStorage.h"

#include <QApplication>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// A program ended by a signal exits with 128 + the signal's number, as the
// shell reports one that the signal killed.
constexpr int kSignalExitBase = 128;

// SIGTERM, SIGINT and SIGHUP end the installer as closing it does: a run in
// progress stops as Cancel stops it, the windows close and are destroyed,
// and the support files are removed.
void EndOnSignal(int Signal) {
  Application().Invoke([Signal] {
    if (frmInstall) frmInstall->RequestStop();
    Application().Shutdown(kSignalExitBase + Signal);
  });
}

// An unattended install has no display to show a box on.
bool Windowless = false;

// Qt ends the process with exit(1) when the connection to the display is
// lost (the X server went away). The windows and the music cannot be torn
// down then: the display is gone, and the audio library's own clean-up has
// already run, so the usual path would crash. The support files can still be
// removed, which is all that matters once the windows are gone.
constexpr int kExitDisplayLost = 1;
bool MessageLoopRunning = false;

void RemoveSupportFilesOnAbruptExit() {
  if (!MessageLoopRunning) return;
  if (frmMain && frmMain->FileStorage) frmMain->FileStorage->RemoveExtractedFiles();
  std::fflush(nullptr);
  ::_exit(kExitDisplayLost);
}

// Qt ends the process with abort() when it cannot reach the display (none
// is set, or its server does not answer): a crash, and advice to reinstall,
// for a user who started the installer outside a desktop session. It is
// told as a sentence instead; nothing has been written by then.
std::string ProgramName = "installer";
QtMessageHandler QtPreviousHandler = nullptr;

void EndWithoutDisplay(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  if (Type != QtFatalMsg) {
    if (QtPreviousHandler) QtPreviousHandler(Type, Context, Message);
    return;
  }
  const char* Display = std::getenv("DISPLAY");
  const char* Wayland = std::getenv("WAYLAND_DISPLAY");
  std::fprintf(stderr,
               "The installer cannot open its windows: no display could be reached (DISPLAY=\"%s\", "
               "WAYLAND_DISPLAY=\"%s\"). Start it in a desktop session, or install without windows: "
               "%s --unattended --target FOLDER\n",
               Display ? Display : "", Wayland ? Wayland : "", ProgramName.c_str());
  std::fflush(stderr);
  ::_exit(kExitFailed);
}

// Windows need a desktop. Without any (a server, a container, a console
// login) the start ends with what to do instead, before Qt looks for one;
// QT_QPA_PLATFORM names a platform that needs none (offscreen, for tests).
bool DesktopNamed() {
  for (const char* Variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char* V = std::getenv(Variable); V && *V) return true;
  return false;
}

int Fail(const std::string& Message) {
  std::fprintf(stderr, "%s\n", Message.c_str());
  if (!Windowless) ShowErrorBox(Message);
  return 1;
}

int Run(int argc, char** argv) {
  // A file size limit then fails the write that hits it, which is reported
  // and cleaned up like a full disk, instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);
  const TCommandLine Command = ParseCommandLine(argc, argv);
  const std::string Program = CommandName(argc, argv);
  // --help, --version and a wrong command line are answered before
  // anything is read or written.
  if (const std::optional<int> Answered = AnswerCommandLine(Command, Program)) return *Answered;
  Windowless = Command.Mode != TCommandLine::Windows;

  // Qt and its plugins are linked in. A plugin folder the environment
  // names holds the host's plugins, which would bring the host's shared Qt
  // into the process beside ours (Qt loads a platform plugin from there
  // even when it is static).
  ::unsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
  ::unsetenv("QT_PLUGIN_PATH");
  std::unique_ptr<QCoreApplication> QtApp;
  if (Windowless) {
    QtApp = std::make_unique<QCoreApplication>(argc, argv);
  } else {
    if (!DesktopNamed()) {
      std::fprintf(stderr,
                   "The installer shows its windows on a desktop, and there is none here (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set): start it in your X11 or Wayland session, or install without windows "
                   "with \"%s --unattended --target FOLDER\".\n",
                   Program.c_str());
      return kExitFailed;
    }
    ProgramName = Program;
    QtPreviousHandler = qInstallMessageHandler(EndWithoutDisplay);
    QtApp = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(QtPreviousHandler);
    InstallGuiMessageBoxes();
    KeepLegacyWindowNames();
  }
  Application().SetTitle("Maltrev's Installer");
  try {
    WatchTerminationSignals(Windowless ? StopUnattendedRun : EndOnSignal);
  } catch (const Exception& E) {
    return Fail(E.Message());
  }

  // The block's CRC is taken while the stored files are written (each in
  // the pass that copies it) and completed before anything uses them. A
  // failure that a damaged block explains is reported as the damage.
  std::unique_ptr<TPayloadCheck> Check;
  auto FailDamagedFirst = [&](const Exception& E) {
    try {
      if (Check) Check->Verify();
    } catch (const EPayloadError& Damage) {
      return Fail(Damage.Message());
    }
    return Fail(E.Message());
  };
  TDesignData Design;
  TDesignData InstallDesign;
  try {
    Design = TDesignData::Parse(FindOwnPayload(Check));
    InstallDesign = Design.Take("frmInstall");
  } catch (const Exception& E) {
    return FailDamagedFirst(E);
  }

  if (Windowless) {
    TDesignData StorageDesign = Design.Take("FileStorage");
    return RunUnattended(Command, StorageDesign, InstallDesign, Check.get());
  }

  try {
    frmMain = Application().CreateForm<TfrmMain>(nullptr, &Design, Check.get());
    // A start ended already (no audio library, a signal) goes no further.
    if (!Application().Terminated()) {
      frmChooseDir = Application().CreateForm<TfrmChooseDir>(nullptr);
      frmNFOViewer = Application().CreateForm<TfrmNFOViewer>(nullptr);
      frmCredits = Application().CreateForm<TfrmCredits>(nullptr);
      frmInstall = Application().CreateForm<TfrmInstall>(nullptr, &InstallDesign);
    }
  } catch (const Exception& E) {
    Application().DestroyForms();
    // A signal cut the writing of the support files short: the program
    // ends as the signal asked, without a box.
    if (const int Signal = TerminationSignalPending()) return kSignalExitBase + Signal;
    return FailDamagedFirst(E);
  }

  // Registered last, so that it runs before the clean-up of everything
  // loaded earlier.
  std::atexit(RemoveSupportFilesOnAbruptExit);
  MessageLoopRunning = true;
  const int Code = Application().Run();
  MessageLoopRunning = false;
  Application().DestroyForms();
  return Code;
}

}  // namespace

int main(int argc, char** argv) {
  GuardStandardOutput();
  return FinishStandardOutput(Run(argc, argv));
}
