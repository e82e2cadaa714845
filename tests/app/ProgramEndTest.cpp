// The end of the installer through the credits window, with the windows
// created and the message loop run as the program does: Exit shows the
// credits, and closing them either way ends the loop with code 0; a signal
// to end while they are up ends it too. Destroying the windows then empties
// the support folder. Each case ends the application object for good, so
// ctest runs each in a program of its own.

#include "InstallerDesign.h"
#include "ModalAnswer.h"
#include "TestUtils.h"
#include "app/uCredits.h"
#include "app/uMain.h"
#include "app/uNFOViewer.h"
#include "controls/Plasma.h"
#include "platform/Application.h"
#include "platform/Signals.h"
#include "platform/StdCtrls.h"

#include <QTest>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

enum class TWayOut { ExitButton, CloseBox, Signal };

struct ProgramEnd : ::testing::TestWithParam<TWayOut> {};

TEST_P(ProgramEnd, AfterTheCreditsLeavesNothingBehind) {
  if (Application().Terminated()) GTEST_SKIP() << "needs a program of its own (ctest runs each case alone)";
  TScratchDir Runtime;
  ::chmod(Runtime.Path.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", Runtime.Path.c_str(), 1);
  Application().SetTitle("Maltrev's Installer");
  std::vector<std::pair<std::string, std::string>> Files;
  for (const char* Name : {"bass.dll", "MainBack.JPG", "UnRAR.dll", "Freaky1.xm", "UNACEV2.DLL", "installer.ini"})
    Files.push_back(BuiltSupportFile(Name));
  TDesignData Design = InstallerDesign(Files);
  MessagesDuring([&] {
    frmMain = Application().CreateForm<TfrmMain>(nullptr, &Design);
    frmChooseDir = Application().CreateForm<TfrmChooseDir>(nullptr);
    frmNFOViewer = Application().CreateForm<TfrmNFOViewer>(nullptr);
    frmCredits = Application().CreateForm<TfrmCredits>(nullptr);
    frmInstall = Application().CreateForm<TfrmInstall>(nullptr);
  });
  const std::string SupportFolder = frmMain->FileStorage->ExtractFolderName();
  ASSERT_TRUE(std::filesystem::exists(SupportFolder + "installer.ini"));
  WatchTerminationSignals([](int Signal) { Application().Shutdown(128 + Signal); });

  // The viewer open beside the main window, then Exit.
  QTimer::singleShot(0, [] { frmMain->btnNFOClick(frmMain); });
  QTimer::singleShot(0, [] { frmMain->btnExitClick(frmMain); });
  bool CreditsRan = false;
  QTimer::singleShot(0, [&] {
    CreditsRan = QTest::qWaitFor([] { return frmCredits->isVisible() && frmCredits->Plasma1->Phase1() >= 1; }, 5000);
    switch (GetParam()) {
      case TWayOut::ExitButton: QTest::mouseClick(frmCredits->btnClose, Qt::LeftButton); break;
      case TWayOut::CloseBox: frmCredits->Close(); break;
      case TWayOut::Signal: ::raise(SIGTERM); break;
    }
  });
  const int Code = Application().Run();

  EXPECT_TRUE(CreditsRan);
  EXPECT_EQ(Code, GetParam() == TWayOut::Signal ? 128 + SIGTERM : 0);
  EXPECT_FALSE(frmCredits->isVisible());
  EXPECT_FALSE(frmMain->isVisible());
  EXPECT_EQ(frmMain->Ini, nullptr);  // the main window's close handler ran
  DestroyApplicationWindows();
  EXPECT_FALSE(std::filesystem::exists(SupportFolder));
  EXPECT_TRUE(std::filesystem::is_empty(Runtime / "Installer"));
}

INSTANTIATE_TEST_SUITE_P(WaysOut, ProgramEnd,
                         ::testing::Values(TWayOut::ExitButton, TWayOut::CloseBox, TWayOut::Signal),
                         [](const auto& Info) {
                           switch (Info.param) {
                             case TWayOut::ExitButton: return "ExitButton";
                             case TWayOut::CloseBox: return "CloseBox";
                             default: return "Signal";
                           }
                         });

}  // namespace
