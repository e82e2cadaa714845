// A signal to end, arriving in the middle of a run in the modal
// installation window, with the message loop of the real program running:
// the run stops within its entry in progress (removing it), every window closes, the loop
// ends with 128 + the signal's number, and destroying the windows removes
// the support files. Its own program: the application object stays ended.

#include "InstallerDesign.h"
#include "ModalAnswer.h"
#include "TestUtils.h"
#include "app/uMain.h"
#include "storage/acFileStorage.h"
#include "controls/MyButton.h"
#include "app/uChooseDir.h"
#include "app/uInstall.h"
#include "platform/Application.h"
#include "platform/Signals.h"
#include "tools/writers/rar4_writer.h"

#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(TerminationSignal, DuringARunStopsItAndEndsTheInstallerCleanly) {
  TScratchDir Runtime;
  TScratchDir Target;
  ::chmod(Runtime.Path.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", Runtime.Path.c_str(), 1);
  Application().SetTitle("Maltrev's Installer");
  TDesignData Design = InstallerDesign(
      {BuiltSupportFile("UnRAR.dll"), BuiltSupportFile("MainBack.JPG"), BuiltSupportFile("UNACEV2.DLL"),
       {"installer.ini", "[Genaral]\r\nDisks=1\r\n[Archive]\r\nType=RAR\r\nFileName=release.rar\r\n"
                         "[SkinMain]\r\nBack=MainBack.jpg\r\n"}});
  MessagesDuring([&] {
    frmMain = Application().CreateForm<TfrmMain>(nullptr, &Design);
    frmChooseDir = Application().CreateForm<TfrmChooseDir>(nullptr);
    frmInstall = Application().CreateForm<TfrmInstall>(nullptr);
  });
  const std::string Support = frmMain->SupportDir;
  const std::string SupportFolder = frmMain->FileStorage->ExtractFolderName();
  rar4::write(Support + "release",
              {rar4::Entry::file("1.txt", "1"), rar4::Entry::file("2.txt", "2"), rar4::Entry::file("3.txt", "3")});
  frmInstall->TargetFolder = Target.Path;

  // As the program wires it.
  WatchTerminationSignals([](int Signal) {
    frmInstall->RequestStop();
    Application().Shutdown(128 + Signal);
  });
  int Entries = 0;
  frmInstall->dRar->OnExtracting = [&](TComponent*, TRARHeaderData) {
    if (++Entries == 1) ::raise(SIGTERM);
  };
  // The installation window is shown from the main window's loop, and
  // Start! pressed inside its own.
  QTimer::singleShot(0, [] { frmInstall->ShowModal(); });
  QTimer::singleShot(0, [] { frmInstall->btnStartClick(frmInstall->btnStart); });
  int Code = -1;
  const auto Boxes = MessagesDuring([&] { Code = Application().Run(); });

  EXPECT_EQ(Code, 128 + SIGTERM);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Entries, 1);
  // The entry in progress was stopped within its data and removed: nothing
  // of it is left, under its own name or another.
  EXPECT_TRUE(std::filesystem::is_empty(Target.Path));
  EXPECT_FALSE(std::filesystem::exists(Target / "2.txt"));
  EXPECT_FALSE(frmInstall->Running());
  EXPECT_FALSE(frmInstall->isVisible());
  EXPECT_FALSE(frmMain->isVisible());
  EXPECT_EQ(frmMain->Ini, nullptr);  // the main window's close handler ran

  DestroyApplicationWindows();
  // Only the archive the test put there is left of the support files.
  EXPECT_TRUE(std::filesystem::remove(SupportFolder + "release.rar"));
  EXPECT_TRUE(std::filesystem::is_empty(SupportFolder));
}

}  // namespace
