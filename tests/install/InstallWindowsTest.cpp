// The folder chooser and the installation window, created after the main
// window as the installer creates them, driven through their handlers.

#include "InstallerDesign.h"
#include "ModalAnswer.h"
#include "TestUtils.h"
#include "app/uMain.h"
#include "controls/MyButton.h"
#include "app/uChooseDir.h"
#include "app/uInstall.h"
#include "platform/Application.h"
#include "platform/DesignData.h"
#include "platform/MessageBoxes.h"
#include "platform/Gauges.h"
#include "platform/ShellCtrls.h"
#include "platform/SysUtils.h"
#include "platform/StdCtrls.h"
#include "tools/writers/ace_writer.h"
#include "tools/writers/rar4_writer.h"
#include "storage/acFileStorage.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QInputDialog>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidgetItem>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace {

TDesignData DesignWithIni(const std::string& Ini) {
  return InstallerDesign({BuiltSupportFile("UnRAR.dll"), BuiltSupportFile("MainBack.JPG"),
                          BuiltSupportFile("UNACEV2.DLL"), {"installer.ini", Ini}});
}

const char kIni[] =
    "[Genaral]\r\nDisks=6\r\n[Archive]\r\nType=RAR\r\nFileName=\"Demo Release.part1.rar\"\r\n"
    "[SkinMain]\r\nBack=MainBack.jpg\r\nInstallTop=25\r\nInstallLeft=212\r\n"
    "[SkinDir]\r\nOkTop=8\r\nOkLeft=200\r\ncancelTop=128\r\ncancelLeft=200\r\ncreateTop=68\r\ncreateLeft=200\r\n"
    "[SkinInstall]\r\nStartTop=145\r\nStartLeft=8\r\nCancelTop=145\r\nCancelLeft=208\r\n";

struct InstallWindows : ::testing::Test {
  TScratchDir Runtime;
  TScratchDir Target;
  std::string Support;
  TDesignData Design = DesignWithIni(kIni);

  void SetUp() override {
    ::chmod(Runtime.Path.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", Runtime.Path.c_str(), 1);
    Application().SetTitle("Maltrev's Installer");
    frmMain = new TfrmMain(nullptr, &Design);
    Support = frmMain->SupportDir;
    frmChooseDir = new TfrmChooseDir(nullptr);
    // The ACE library loads and initialises quietly.
    const auto Boxes = MessagesDuring([] { frmInstall = new TfrmInstall(nullptr); });
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    frmInstall->TargetFolder = Target.Path;
  }
  void TearDown() override { DeleteInstallerWindows(); }
  // A six-volume release in the support folder, as installer.ini names it.
  void PlaceRelease() {
    rar4::Options O;
    O.volumeSize = 40000;
    const auto Volumes = rar4::write(Support + "Demo Release",
                                     {rar4::Entry::folder("docs"), rar4::Entry::file("docs/readme.txt", "read me"),
                                      rar4::Entry::generated("data.bin", 200000)},
                                     O);
    ASSERT_EQ(Volumes.size(), 6u);
  }
};

TEST_F(InstallWindows, BothWindowsWearTheMainSkin) {
  EXPECT_EQ(frmChooseDir->size(), frmMain->size());
  EXPECT_EQ(frmInstall->size(), frmMain->size());
  EXPECT_EQ(frmChooseDir->btnOk->pos(), QPoint(200, 8));
  EXPECT_EQ(frmChooseDir->btnCancel->pos(), QPoint(200, 128));
  EXPECT_EQ(frmChooseDir->btnCreateDir->pos(), QPoint(200, 68));
  EXPECT_EQ(frmInstall->btnStart->pos(), QPoint(8, 145));
  EXPECT_EQ(frmInstall->btnCancel->pos(), QPoint(208, 145));
  EXPECT_EQ(frmInstall->ArchiveType, "RAR");
  EXPECT_EQ(frmInstall->dRar->Archivefilename, Support + "Demo Release.part1.rar");
  EXPECT_EQ(frmInstall->dRar->Path2UnrarDll, Support);
}

// A skin may be 4096 pixels a side: 48 MiB a copy of the picture, 64 MiB
// a copy for the screen. The three windows hold one of each.
TEST_F(InstallWindows, TheWindowsShareOnePictureAndItsScreenCopy) {
  const uchar* Bits = frmMain->imgBack->Picture().constBits();
  ASSERT_NE(Bits, nullptr);
  frmMain->show();
  frmChooseDir->show();
  frmInstall->show();
  for (TSkinForm* Window : std::initializer_list<TSkinForm*>{frmMain, frmChooseDir, frmInstall}) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
    Window->imgBack->repaint();
  }
  for (TSkinForm* Window : std::initializer_list<TSkinForm*>{frmChooseDir, frmInstall}) {
    EXPECT_EQ(Window->imgBack->Picture().constBits(), Bits) << Window->Name();
    EXPECT_EQ(Window->imgBack->ScreenCopy().cacheKey(), frmMain->imgBack->ScreenCopy().cacheKey()) << Window->Name();
  }
}

TEST_F(InstallWindows, EntryHandlerNamesTheEntryAndScalesTheGauge) {
  TRARHeaderData H{};
  const struct { const char* Name; uint32_t Size; const char* Line; int32_t Max; } Cases[] = {
      {"docs\\readme.txt", 7, "Extracting File: readme.txt", 7},
      {"docs/sub/file.bin", 1000, "Extracting File: file.bin", 1000},
      {"docs", 0, "Creating Directory...", 0},
      {"huge.iso", 0xC0000000u, "Extracting File: huge.iso", INT32_MAX},
  };
  for (const auto& C : Cases) {
    std::snprintf(H.FileName, sizeof H.FileName, "%s", C.Name);
    H.UnpSize = C.Size;
    frmInstall->dRarExtract(frmInstall->dRar, H, true);
    EXPECT_EQ(frmInstall->lblCurrentFile->Caption(), C.Line);
    EXPECT_EQ(frmInstall->curProgress->MaxValue(), C.Max);
  }
}

TEST_F(InstallWindows, GaugeClampsAndRefusesAMaximumBelowTheMinimum) {
  TGauge& G = *frmInstall->curProgress;
  G.SetMaxValue(100);
  G.SetProgress(150);
  EXPECT_EQ(G.Progress(), 100);
  G.SetMaxValue(40);
  EXPECT_EQ(G.Progress(), 40);
  EXPECT_EQ(G.PercentDone(), 100);
  G.SetProgress(10);
  EXPECT_EQ(G.PercentDone(), 25);
  EXPECT_THROW(G.SetMaxValue(-1), Exception);
  EXPECT_EQ(G.MaxValue(), 40);
}

TEST_F(InstallWindows, ARarRunInstallsTheReleaseAndSaysSo) {
  PlaceRelease();
  const auto Messages = MessagesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); });
  EXPECT_EQ(Messages, (std::vector<std::string>{"End of archive, All Done !"}));
  EXPECT_EQ(ReadAll(Target / "docs/readme.txt"), "read me");
  EXPECT_EQ(std::filesystem::file_size(Target / "data.bin"), 200000u);
  EXPECT_EQ(frmInstall->totProgress->MaxValue(), 6);
  EXPECT_EQ(frmInstall->totProgress->Progress(), 5);  // five changes of volume
  EXPECT_EQ(frmInstall->lblCurrentFile->Caption(), "Extracting File: data.bin");
  // The scale is set after each entry, so an entry is drawn against the
  // previous entry's size: data.bin's bytes filled readme.txt's scale.
  EXPECT_EQ(frmInstall->curProgress->MaxValue(), 200000);
  EXPECT_EQ(frmInstall->curProgress->Progress(), 7);

  // Again, into an empty folder: the same result.
  std::filesystem::remove_all(Target.Path);
  std::filesystem::create_directories(Target.Path);
  EXPECT_EQ(MessagesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); }), Messages);
}

// Disks is the total gauge's maximum; one below the gauge's minimum must not
// stop the installation.
TEST_F(InstallWindows, AnOutOfRangeDiskCountStillInstalls) {
  PlaceRelease();
  for (const char* Disks : {"-1", "$80000000", "0x80000000"}) {
    std::string Ini = kIni;
    Ini.replace(Ini.find("Disks=6"), 7, std::string("Disks=") + Disks);
    WriteAll(Support + "installer.ini", Ini);
    // Each run into an empty folder: nothing to ask about.
    std::filesystem::remove_all(Target.Path);
    std::filesystem::create_directories(Target.Path);
    EXPECT_EQ(MessagesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); }),
              (std::vector<std::string>{"End of archive, All Done !"}))
        << Disks;
    EXPECT_EQ(std::filesystem::file_size(Target / "data.bin"), 200000u) << Disks;
    EXPECT_EQ(frmInstall->totProgress->MaxValue(), 1) << Disks;
  }
}

// Like every support file, the archive is found whatever the letter case
// of its name, also when it was placed after the window was created.
TEST_F(InstallWindows, TheArchiveIsFoundWithoutRegardToLetterCase) {
  std::string Ini = kIni;
  Ini.replace(Ini.find("Demo Release.part1.rar"), 22, "Demo Release.rar");
  WriteAll(Support + "installer.ini", Ini);
  TfrmInstall* Old = frmInstall;
  frmInstall = new TfrmInstall(nullptr);
  frmInstall->TargetFolder = Target.Path;
  rar4::write(Support + "DEMO release", {rar4::Entry::file("readme.txt", "read me")});
  ASSERT_TRUE(std::filesystem::exists(Support + "DEMO release.rar"));
  EXPECT_EQ(MessagesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); }),
            (std::vector<std::string>{"End of archive, All Done !"}));
  EXPECT_EQ(ReadAll(Target / "readme.txt"), "read me");
  delete frmInstall;
  frmInstall = Old;
}

TEST_F(InstallWindows, AMissingArchiveIsReportedTwice) {
  const auto Messages = MessagesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); });
  // The second names the archive that could not be opened, where the user
  // can look for it, and says what to do; it is no read error.
  EXPECT_EQ(Messages, (std::vector<std::string>{
                          "File open error", "The archive " + frmMain->FileStorage->ExtractFolderName() +
                                                 "Demo Release.part1.rar could not be opened. The installer may be "
                                                 "damaged: download it again."}));
}

// A library that cannot be loaded: the box says what the installer was
// written to say, and stderr says why, naming the file where the user can
// look for it. RAR's is loaded for each run, ACE's with the window.
TEST_F(InstallWindows, ALibraryThatCannotBeLoadedIsToldWithTheLoadersReasonOnStderr) {
  PlaceRelease();
  const std::string Shown = frmMain->FileStorage->ExtractFolderName();
  // Written beside and renamed into place: a library file is never
  // changed under a process that may have it mapped.
  const auto Place = [&](const std::string& Name, const std::string& Bytes) {
    WriteAll(Support + "placed.tmp", Bytes);
    std::filesystem::rename(Support + "placed.tmp", Support + Name);
  };
  Place("UnRAR.dll", ReadAll(std::string(INCOMPLETE_UNRAR_DIR) + "/incomplete_unrar.dll"));
  ::testing::internal::CaptureStderr();
  const auto Messages = MessagesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); });
  std::string Err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Messages, std::vector<std::string>{"Unable to load Unrar.Dll..."});
  EXPECT_NE(Err.find("Unable to load Unrar.Dll... (" + Shown + "UnRAR.dll lacks the entry point RARSetPassword)\n"),
            std::string::npos)
      << Err;
  EXPECT_FALSE(std::filesystem::exists(Target / "data.bin"));

  delete frmInstall;
  frmInstall = nullptr;
  const std::string Library = ReadAll(Support + "UNACEV2.DLL");
  Place("UNACEV2.DLL", Library.substr(0, Library.size() / 2));
  ::testing::internal::CaptureStderr();
  const auto Boxes = MessagesDuring([] { frmInstall = new TfrmInstall(nullptr); });
  Err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Boxes, std::vector<std::string>{"Unable to load unace2.dll!"});
  EXPECT_NE(Err.find("Unable to load unace2.dll! (" + Shown + "UNACEV2.DLL: the file is cut short"), std::string::npos)
      << Err;
  EXPECT_EQ(Err.find("/proc/self/fd/"), std::string::npos) << Err;
}

// Counts the paints a widget receives.
struct TPaintCounter : QObject {
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

// A run lets messages through at every step, and the window's repaints are
// held to one a frame: a change made right after a paint still reaches the
// screen once its frame has passed, and the window goes on repainting.
TEST_F(InstallWindows, AChangeRightAfterARepaintIsStillPainted) {
  TPaintCounter Counter;
  frmInstall->curProgress->installEventFilter(&Counter);
  frmInstall->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Counter.Paints > 0; }));
  // Each change comes right after the paint of the one before, when the
  // next paint has to wait for its frame.
  for (int32_t Step = 1; Step <= 5; ++Step) {
    SCOPED_TRACE(Step);
    const int Before = Counter.Paints;
    frmInstall->curProgress->SetProgress(Step);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Counter.Paints > Before; }, 2000)) << "the change was never painted";
  }
}

// One entry can take minutes (a disc image): the window answers within it.
// A repaint asked for and a click on Cancel each come through while the
// entry is still being written, and the cancelled entry leaves nothing
// behind. The latencies are printed; the bound they are held to is loose,
// as the machine may be loaded: what fails is an answer that waits for the
// entry's end.
TEST_F(InstallWindows, ALargeEntryAnswersARepaintAndACancelWithinIt) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  constexpr int64_t kEntryBytes = 320ll << 20;
  constexpr milliseconds kLooseBound{1000};
  rar4::Options O;
  // Two volumes, so the names are those installer.ini gives; the zeros are
  // holes in the volumes, so writing them costs nothing.
  O.volumeSize = kEntryBytes / 2 + 4096;
  ASSERT_GE(rar4::write(Support + "Demo Release", {rar4::Entry::zeroFilled("disc.iso", kEntryBytes)}, O).size(), 2u);

  TPaintCounter Counter;
  frmInstall->curProgress->installEventFilter(&Counter);
  frmInstall->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frmInstall));

  enum { Writing, Repainting, Cancelling } Phase = Writing;
  Clock::time_point Asked;
  milliseconds RepaintLatency{-1};
  int32_t PaintedAt = -1, CancelledAt = -1;
  int PaintsBefore = 0;
  QTimer Driver;
  Driver.setInterval(0);
  QObject::connect(&Driver, &QTimer::timeout, [&] {
    const int32_t Done = frmInstall->curProgress->Progress();
    if (Phase == Writing && Done > 0) {
      PaintsBefore = Counter.Paints;
      Asked = Clock::now();
      frmInstall->curProgress->update();
      Phase = Repainting;
    } else if (Phase == Repainting && Counter.Paints > PaintsBefore) {
      RepaintLatency = std::chrono::duration_cast<milliseconds>(Clock::now() - Asked);
      PaintedAt = Done;
      Driver.stop();
      Phase = Cancelling;
      Asked = Clock::now();
      CancelledAt = Done;
      QTest::mouseClick(frmInstall->windowHandle(), Qt::LeftButton, {}, frmInstall->btnCancel->geometry().center());
    }
  });
  Driver.start();
  const auto Boxes = MessagesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); });
  const auto CancelLatency = std::chrono::duration_cast<milliseconds>(Clock::now() - Asked);
  Driver.stop();

  ASSERT_EQ(Phase, Cancelling) << "the run never let the window answer";
  std::printf("repaint answered after %lld ms, Cancel after %lld ms\n", static_cast<long long>(RepaintLatency.count()),
              static_cast<long long>(CancelLatency.count()));
  EXPECT_GT(PaintedAt, 0);
  EXPECT_LT(PaintedAt, kEntryBytes) << "the repaint waited for the entry's end";
  EXPECT_LT(CancelledAt, kEntryBytes) << "Cancel waited for the entry's end";
  EXPECT_LT(RepaintLatency, kLooseBound);
  EXPECT_LT(CancelLatency, kLooseBound);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_FALSE(frmInstall->Running());
  EXPECT_FALSE(frmInstall->isVisible());
  // Nothing of the entry, under its own name or a temporary one.
  EXPECT_TRUE(std::filesystem::is_empty(Target.Path));
}

TEST_F(InstallWindows, CancelDuringARunStopsItAndTheNextRunOnlyClearsTheRequest) {
  PlaceRelease();
  frmInstall->show();
  // Cancel is pressed while the first entry is being reported.
  bool Cancelled = false;
  frmInstall->dRar->OnExtracting = [&](TComponent*, TRARHeaderData) {
    if (!Cancelled) {
      Cancelled = true;
      QTimer::singleShot(0, [] { frmInstall->btnCancelClick(frmInstall->btnCancel); });
    }
  };
  EXPECT_TRUE(MessagesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); }).empty());
  EXPECT_TRUE(AceStopRequested);
  EXPECT_FALSE(frmInstall->isVisible());
  EXPECT_FALSE(std::filesystem::exists(Target / "data.bin"));

  // Cancel while idle leaves the request set: the next run ends at once,
  // silently; the one after installs.
  frmInstall->dRar->OnExtracting = nullptr;
  frmInstall->btnCancelClick(frmInstall->btnCancel);
  EXPECT_TRUE(MessagesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); }).empty());
  EXPECT_FALSE(std::filesystem::exists(Target / "data.bin"));
  EXPECT_EQ(MessagesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); }),
            (std::vector<std::string>{"End of archive, All Done !"}));
}

TEST_F(InstallWindows, CancelInTheModalWindowEndsItOnceTheRunHasStopped) {
  PlaceRelease();
  frmInstall->dRar->OnExtracting = [](TComponent*, TRARHeaderData) {
    QTimer::singleShot(0, [] { frmInstall->btnCancelClick(frmInstall->btnCancel); });
  };
  QTimer::singleShot(0, [] { frmInstall->btnStartClick(frmInstall->btnStart); });
  TModalResult Result = mrNone;
  EXPECT_TRUE(MessagesDuring([&] { Result = frmInstall->ShowModal(); }).empty());
  EXPECT_EQ(Result, mrCancel);
  EXPECT_FALSE(frmInstall->Running());
  EXPECT_FALSE(frmInstall->isVisible());
}

// Closing the window while Start!'s handler still runs would unblock the
// main window under a run that goes on: the window stays up, modal, until
// the run has stopped, however it is asked to close.
TEST_F(InstallWindows, TheWindowStaysUpUntilACancelledRunHasStopped) {
  PlaceRelease();
  frmMain->Show();
  bool MainClicked = false;
  frmMain->btnInstall->OnClick = [&](TComponent*) { MainClicked = true; };
  const struct { const char* Fault; std::function<void()> Close; } Cases[] = {
      {"Cancel hides the window at once", [] { frmInstall->btnCancelClick(frmInstall->btnCancel); }},
      {"the close box hides the window at once", [] { frmInstall->Close(); }},
  };
  for (const auto& C : Cases) {
    std::filesystem::remove_all(Target / "data.bin");
    bool Asked = false;
    int StoppingChecks = 0;
    frmInstall->dRar->OnExtracting = [&](TComponent*, TRARHeaderData) {
      if (!Asked) {
        Asked = true;
        QTimer::singleShot(0, C.Close);
      }
    };
    const TFileExtracted Extracted = frmInstall->dRar->OnExtract;
    frmInstall->dRar->OnExtract = [&](TComponent* S, TRARHeaderData H, bool R) {
      Extracted(S, H, R);  // lets the close request in
      if (!Asked) return;
      ++StoppingChecks;
      EXPECT_TRUE(frmInstall->isVisible()) << C.Fault;
      EXPECT_EQ(QApplication::activeModalWidget(), frmInstall) << C.Fault;
      // Through the window system, where modality blocks input.
      QTest::mouseClick(frmMain->windowHandle(), Qt::LeftButton, {}, frmMain->btnInstall->geometry().center());
      EXPECT_FALSE(MainClicked) << C.Fault;
    };
    QTimer::singleShot(0, [] { frmInstall->btnStartClick(frmInstall->btnStart); });
    TModalResult Result = mrNone;
    EXPECT_TRUE(MessagesDuring([&] { Result = frmInstall->ShowModal(); }).empty()) << C.Fault;
    EXPECT_EQ(Result, mrCancel) << C.Fault;
    EXPECT_EQ(StoppingChecks, 1) << C.Fault;
    EXPECT_FALSE(frmInstall->isVisible()) << C.Fault;
    EXPECT_FALSE(std::filesystem::exists(Target / "data.bin")) << C.Fault;
    frmInstall->dRar->OnExtract = Extracted;
  }
}

TEST_F(InstallWindows, StartDuringARunDoesNotStartAnother) {
  PlaceRelease();
  int Extracting = 0;
  frmInstall->dRar->OnExtracting = [&](TComponent*, TRARHeaderData) {
    ++Extracting;
    frmInstall->btnStartClick(frmInstall->btnStart);
  };
  EXPECT_EQ(MessagesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); }),
            (std::vector<std::string>{"End of archive, All Done !"}));
  EXPECT_EQ(Extracting, 3);
}

TEST_F(InstallWindows, AnyTypeButRarTakesTheAcePath) {
  WriteAll(Support + "installer.ini", std::string(kIni).replace(std::string(kIni).find("Type=RAR"), 8, "Type=rar"));
  TfrmInstall* Old = frmInstall;
  frmInstall = new TfrmInstall(nullptr);
  EXPECT_EQ(frmInstall->ArchiveType, "rar");
  PlaceRelease();
  EXPECT_EQ(MessagesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); }),
            (std::vector<std::string>{"ErrorProc",
                                      "file is not an ACE archive" + frmMain->FileStorage->ExtractFolderName() +
                                          "Demo Release.part1.rar",
                                      "Aborting extraction!"}));
  EXPECT_FALSE(std::filesystem::exists(Target / "data.bin"));
  delete frmInstall;
  frmInstall = Old;
}

// An ACE release the window cannot install whole says what is wrong in its
// boxes, names from the archive escaped there and on its line: a set whose
// first volume is missing (installer.ini naming its .c00) used to end with
// "Done extracting!" and nothing installed.
TEST_F(InstallWindows, AnAceReleaseThatCannotBeInstalledSaysWhyInItsBoxes) {
  const std::string Shown = frmMain->FileStorage->ExtractFolderName();
  const struct {
    const char* Fault;
    const char* FileName;
    std::function<void()> Place;
    std::vector<std::string> Boxes;
    const char* Line;  // the line at the end (empty: not looked at)
  } Cases[] = {
      {"a set given at .c00 without its .ace is done with nothing installed", "release.c00",
       [this] {
         acew::Options O;
         O.volumeSize = 1000;
         std::vector<acew::Entry> Entries;
         for (const char* Name : {"a.bin", "b.bin", "c.bin"}) Entries.push_back(acew::Entry::file(Name, acew::noise(900, 3), 0));
         std::filesystem::remove(acew::write(Support + "release", Entries, O).at(0));
       },
       {"ErrorProc", "could not open archive " + Shown + "release.ace for reading",
        "The archive's first volume " + Shown +
            "release.ace is missing: release.c00, which installer.ini names ([Archive] FileName), is the set's "
            "volume 2. The installer may be damaged: download it again.",
        "Aborting extraction!"},
       ""},
      {"names with line ends and tabs reach the boxes and the line raw", "names.ace",
       [this] {
         acew::write(Support + "names", {acew::Entry::file("..\\evil\r\n.txt", "out"), acew::Entry::file("in\t.txt", "in")},
                     {});
       },
       {"ErrorProc", "error opening ..\\evil\\x0D\\x0A.txt for writing", "Aborting extraction!"}, "in\\x09.txt"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Fault);
    AceStopRequested = false;
    std::string Ini = kIni;
    Ini.replace(Ini.find("Type=RAR"), 8, "Type=ACE");
    Ini.replace(Ini.find("\"Demo Release.part1.rar\""), 24, C.FileName);
    Ini.replace(Ini.find("Disks=6"), 7, "Disks=3");
    WriteAll(Support + "installer.ini", Ini);
    C.Place();
    TfrmInstall* Old = frmInstall;
    frmInstall = new TfrmInstall(nullptr);
    frmInstall->TargetFolder = Target.Path;
    EXPECT_EQ(MessagesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); }), C.Boxes);
    if (*C.Line) {
      EXPECT_EQ(frmInstall->lblCurrentFile->Caption(), C.Line);
    }
    EXPECT_FALSE(std::filesystem::exists(Target / "a.bin"));
    EXPECT_FALSE(std::filesystem::exists(Target / "evil\r\n.txt"));
    delete frmInstall;
    frmInstall = Old;
  }
}

// A RAR release given at a later volume whose first volume is missing says
// so in its box, in ACE's words; it used to end with "CRC error, data
// damaged".
TEST_F(InstallWindows, ARarSetGivenAtALaterVolumeWithoutItsFirstSaysSo) {
  const std::string Shown = frmMain->FileStorage->ExtractFolderName();
  rar4::Options O;
  O.volumeSize = 1000;
  const auto Volumes = rar4::write(Support + "release", {rar4::Entry::generated("a.bin", 5000, 3)}, O);
  ASSERT_GE(Volumes.size(), 3u);
  std::filesystem::remove(Volumes.at(0));
  std::string Ini = kIni;
  Ini.replace(Ini.find("\"Demo Release.part1.rar\""), 24, "release.part2.rar");
  WriteAll(Support + "installer.ini", Ini);
  TfrmInstall* Old = frmInstall;
  frmInstall = new TfrmInstall(nullptr);
  frmInstall->TargetFolder = Target.Path;
  const std::vector<std::string> Boxes = MessagesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); });
  EXPECT_EQ(Boxes, std::vector<std::string>{"The archive's first volume " + Shown +
                                            "release.part1.rar is missing: release.part2.rar, which installer.ini "
                                            "names ([Archive] FileName), is the set's volume 2. The installer may be "
                                            "damaged: download it again."});
  EXPECT_FALSE(std::filesystem::exists(Target / "a.bin"));
  delete frmInstall;
  frmInstall = Old;
}

// Presses Start!; the boxes it shows are answered with Answer where they
// have that button, else accepted. Their texts, in order.
std::vector<std::string> StartAnswering(QMessageBox::StandardButton Answer) {
  std::vector<std::string> Boxes;
  QTimer Poll;
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      Boxes.push_back(Box->text().toStdString());
      if (QAbstractButton* B = Box->button(Answer))
        B->click();
      else
        Box->accept();
    }
  });
  Poll.start(5);
  frmInstall->btnStartClick(frmInstall->btnStart);
  Poll.stop();
  return Boxes;
}

// Start! weighs the release against the room on the chosen folder's file
// system before anything is written: No leaves the folder as it was, Yes
// installs all the same. The room is made small through the query.
TEST_F(InstallWindows, StartAsksBeforeInstallingMoreThanTheFolderHasRoomFor) {
  PlaceRelease();
  frmInstall->FreeSpace = [](const std::string&) { return std::optional<uint64_t>(100 << 10); };
  const std::string Question =
      "The release needs 195.3 KiB but the destination folder's file system has only 100.0 KiB free. "
      "Install anyway?";
  const struct {
    const char* Fault;
    QMessageBox::StandardButton Answer;
    std::vector<std::string> Boxes;
    bool Installed;
  } Cases[] = {
      {"No installs all the same", QMessageBox::No, {Question}, false},
      {"Yes does not install", QMessageBox::Yes, {Question, "End of archive, All Done !"}, true},
  };
  for (const auto& C : Cases) {
    const std::vector<std::string> Boxes = StartAnswering(C.Answer);
    EXPECT_EQ(Boxes, C.Boxes) << C.Fault;
    EXPECT_EQ(std::filesystem::exists(Target / "data.bin"), C.Installed) << C.Fault;
    EXPECT_FALSE(frmInstall->Running()) << C.Fault;
  }
}

// A user's file at a name the release writes is never replaced unasked:
// Start! asks once, before anything is written. No leaves the folder as it
// was and the window open; Yes installs over it.
TEST_F(InstallWindows, StartAsksOnceBeforeReplacingTheUsersFiles) {
  PlaceRelease();
  const std::string Question = "1 file in \"" + Target.Path +
                               "\" would be replaced by the release's file of the same name: docs/readme.txt.\n\n"
                               "Replace them? No writes nothing; Cancel then closes this window, and Install lets "
                               "you choose another folder.";
  const struct {
    const char* Fault;
    QMessageBox::StandardButton Answer;
    std::vector<std::string> Boxes;
    std::string Readme;
  } Cases[] = {
      {"the user's file is replaced unasked, or No writes all the same", QMessageBox::No, {Question}, "my notes"},
      {"Yes does not install", QMessageBox::Yes, {Question, "End of archive, All Done !"}, "read me"},
  };
  for (const auto& C : Cases) {
    std::filesystem::remove_all(Target.Path);
    std::filesystem::create_directories(Target / "docs");
    { std::ofstream(Target / "docs/readme.txt") << "my notes"; }
    const std::vector<std::string> Boxes = StartAnswering(C.Answer);
    EXPECT_EQ(Boxes, C.Boxes) << C.Fault;
    EXPECT_EQ(ReadAll(Target / "docs/readme.txt"), C.Readme) << C.Fault;
    EXPECT_EQ(std::filesystem::exists(Target / "data.bin"), C.Answer == QMessageBox::Yes) << C.Fault;
    EXPECT_FALSE(frmInstall->Running()) << C.Fault;
  }
}

// Enter, the key that gets a user past a box, answers the question No, as
// Escape does; a key pressed or repeated as the box comes up replaces
// nothing.
TEST_F(InstallWindows, TheKeysThatGetPastABoxDoNotReplaceTheUsersFiles) {
  PlaceRelease();
  for (const Qt::Key Key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    std::filesystem::remove_all(Target.Path);
    std::filesystem::create_directories(Target / "docs");
    { std::ofstream(Target / "docs/readme.txt") << "my notes"; }
    bool Asked = false;
    QAbstractButton* Default = nullptr;
    QAbstractButton* No = nullptr;
    AnswerNextModal<QMessageBox>(
        [&](QMessageBox* Box) {
          Default = Box->defaultButton();
          No = Box->button(QMessageBox::No);
          QTest::keyClick(Box, Key);
        },
        &Asked);
    // A run the key let through ends with a box of its own: it is accepted.
    QTimer Later;
    QObject::connect(&Later, &QTimer::timeout, [&] {
      if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); Box && Asked) Box->accept();
    });
    Later.start(50);
    frmInstall->btnStartClick(frmInstall->btnStart);
    Later.stop();
    EXPECT_TRUE(Asked) << Key;
    EXPECT_EQ(Default, No) << "Enter answers the question Yes";
    EXPECT_EQ(ReadAll(Target / "docs/readme.txt"), "my notes") << Key << " replaced the user's file";
    EXPECT_FALSE(std::filesystem::exists(Target / "data.bin")) << Key;
  }
}

// A release that cannot be listed to its end writes the entries before the
// failure: the user's file among them is asked about all the same.
TEST_F(InstallWindows, AReleaseListedOnlyInPartAsksBeforeReplacing) {
  PlaceRelease();
  std::filesystem::remove(Support + "Demo Release.part6.rar");
  std::filesystem::create_directories(Target / "docs");
  { std::ofstream(Target / "docs/readme.txt") << "my notes"; }
  const std::vector<std::string> Boxes = StartAnswering(QMessageBox::No);
  ASSERT_EQ(Boxes.size(), 1u) << "the run replaced the user's file unasked";
  EXPECT_NE(Boxes.front().find("would be replaced"), std::string::npos) << Boxes.front();
  EXPECT_EQ(ReadAll(Target / "docs/readme.txt"), "my notes");
}

// What would stop the run half-way (here a file where the release has its
// docs folder) is said before anything is written, naming the path.
TEST_F(InstallWindows, StartRefusesAFolderTheReleaseCannotBeInstalledInto) {
  PlaceRelease();
  { std::ofstream(Target / "docs") << "my notes"; }
  const std::vector<std::string> Boxes = StartAnswering(QMessageBox::Ok);
  EXPECT_EQ(Boxes, std::vector<std::string>{
                       "The release cannot be installed into \"" + Target.Path + "\", and nothing was written: \"" +
                       Target / "docs" +
                       "\" is a file where the release has a folder. Move or rename what is in the way (or make the "
                       "folder writable), or choose another folder: Cancel closes this window, and Install lets you "
                       "choose it."});
  EXPECT_EQ(ReadAll(Target / "docs"), "my notes");
  EXPECT_FALSE(std::filesystem::exists(Target / "data.bin"));
  EXPECT_FALSE(frmInstall->Running());
}

// WCAG's relative luminance of a colour.
double Luminance(QRgb C) {
  auto Channel = [](int V) {
    const double S = V / 255.0;
    return S <= 0.04045 ? S / 12.92 : std::pow((S + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * Channel(qRed(C)) + 0.7152 * Channel(qGreen(C)) + 0.0722 * Channel(qBlue(C));
}

// The progress labels can be read on the skin: on the window's screenshot,
// every pixel a label's text covers has, beneath it, a background of at
// least 4.5:1 contrast to the text's ink (WCAG's level for normal text).
TEST_F(InstallWindows, TheProgressLabelsStandOutFromTheSkin) {
  frmInstall->Show();
  for (TLabel* Label : {frmInstall->Label2, frmInstall->Label1}) {
    const QImage Shown = frmInstall->grab().toImage();
    Label->hide();
    const QImage Bare = frmInstall->grab().toImage();
    Label->show();
    const QRect Area = Label->geometry();
    double Ink = 1, Background = 1;
    int Covered = 0;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
      for (int X = Area.left(); X <= Area.right(); ++X) {
        if (Shown.pixel(X, Y) == Bare.pixel(X, Y)) continue;
        ++Covered;
        Ink = std::min(Ink, Luminance(Shown.pixel(X, Y)));
        Background = std::min(Background, Luminance(Bare.pixel(X, Y)));
      }
    ASSERT_GT(Covered, 100) << Label->Caption() << ": no text drawn";
    EXPECT_GE((Background + 0.05) / (Ink + 0.05), 4.5) << Label->Caption() << " is hard to read on the skin";
  }
}

// A box narrower than its caption leaves the window manager to cut the
// caption ("Maltre…taller", "Creat…ectory"): each box is at least as wide
// as its caption in a bold title face, with room for a title bar's buttons.
TEST_F(InstallWindows, BoxesAreWideEnoughForTheirCaptions) {
  const struct { const char* Caption; std::function<void()> Show; } Cases[] = {
      {"Maltrev's Installer", [] { ShowMessage("Done."); }},
      {"Confirm", [] { MessageDlg("Go on?", TMsgDlgType::mtConfirmation, mbYes | mbNo); }},
      {"Create Directory", [] {
         std::string Path;
         InputQuery("Create Directory", "Path:", Path);
       }},
  };
  Application().SetTitle("Maltrev's Installer");
  for (const auto& C : Cases) {
    int Width = 0;
    QString Title;
    bool Seen = false;
    AnswerNextModal<QDialog>(
        [&](QDialog* Box) {
          Width = Box->width();
          Title = Box->windowTitle();
          Box->reject();
        },
        &Seen);
    C.Show();
    ASSERT_TRUE(Seen) << C.Caption;
    EXPECT_EQ(Title.toStdString(), C.Caption);
    QFont Bold = QApplication::font();
    Bold.setBold(true);
    EXPECT_GE(Width, QFontMetrics(Bold).horizontalAdvance(Title) + 100) << C.Caption << " would be cut";
  }
}

// A screen reader finds the window's buttons by their captions, as push
// buttons it can press, and reads the gauges' values.
TEST_F(InstallWindows, AScreenReaderFindsTheButtonsAndReadsTheGauges) {
  frmInstall->Show();
  const struct { QWidget* Control; QAccessible::Role Role; const char* Name; } Cases[] = {
      {frmInstall->btnStart, QAccessible::Button, "Start!"},
      {frmInstall->btnCancel, QAccessible::Button, "Cancel"},
      {frmInstall->curProgress, QAccessible::ProgressBar, "Current Progress"},
      {frmInstall->totProgress, QAccessible::ProgressBar, "Total Progress"},
  };
  for (const auto& C : Cases) {
    QAccessibleInterface* Face = QAccessible::queryAccessibleInterface(C.Control);
    ASSERT_NE(Face, nullptr) << C.Name;
    EXPECT_EQ(Face->role(), C.Role) << C.Name << " has another role";
    EXPECT_EQ(Face->text(QAccessible::Name).toStdString(), C.Name) << "unnamed";
    EXPECT_EQ(Face->parent()->object(), frmInstall) << C.Name << " is not among the window's children";
  }
  frmInstall->curProgress->SetMaxValue(200);
  frmInstall->curProgress->SetProgress(50);
  QAccessibleInterface* Gauge = QAccessible::queryAccessibleInterface(frmInstall->curProgress);
  ASSERT_NE(Gauge->valueInterface(), nullptr) << "the gauge has no value";
  EXPECT_EQ(Gauge->valueInterface()->currentValue().toInt(), 50);
  EXPECT_EQ(Gauge->valueInterface()->maximumValue().toInt(), 200);
  EXPECT_EQ(Gauge->text(QAccessible::Value).toStdString(), "25%");
  QAccessibleInterface* Start = QAccessible::queryAccessibleInterface(frmInstall->btnStart);
  ASSERT_NE(Start->actionInterface(), nullptr);
  EXPECT_TRUE(Start->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

// The window manager keeps the steps above the main window and gives them
// one task-bar entry with it.
TEST_F(InstallWindows, TheStepsBelongToTheMainWindow) {
  frmMain->Show();
  const struct { TForm* Step; const char* Title; } Cases[] = {{frmChooseDir, "Maltrev's Installer"},
                                                            {frmInstall, "Maltrev's Installer"}};
  for (const auto& C : Cases) {
    QWindow* Parent = nullptr;
    QString Title = "not shown";
    QTimer::singleShot(0, [&] {
      // X11 writes the tie for dialog windows only.
      EXPECT_EQ(C.Step->windowHandle()->type(), Qt::Dialog) << C.Title;
      Parent = C.Step->windowHandle()->transientParent();
      Title = C.Step->windowHandle()->title();
      C.Step->Close();
    });
    EXPECT_EQ(C.Step->ShowModal(), mrCancel) << C.Title;
    EXPECT_EQ(Parent, frmMain->windowHandle()) << C.Title;
    EXPECT_EQ(Title.toStdString(), C.Title);
  }
}

// The chooser: Select hands the folder over; Create asks for a name.
TEST_F(InstallWindows, SelectHandsTheFolderToTheInstallationWindow) {
  std::filesystem::create_directories(Target / "games/new");
  ASSERT_TRUE(frmChooseDir->TreeView->SelectPath(Target / "games"));
  frmInstall->TargetFolder = "earlier";
  QTimer::singleShot(0, [] { frmChooseDir->btnCancelClick(frmChooseDir->btnCancel); });
  EXPECT_EQ(frmChooseDir->ShowModal(), mrCancel);
  EXPECT_EQ(frmInstall->TargetFolder, "earlier");
  QTimer::singleShot(0, [] { frmChooseDir->btnOkClick(frmChooseDir->btnOk); });
  EXPECT_EQ(frmChooseDir->ShowModal(), mrOk);
  EXPECT_EQ(frmInstall->TargetFolder, Target / "games");
}

TEST_F(InstallWindows, CreatePaths) {
  ASSERT_TRUE(frmChooseDir->TreeView->SelectPath(Target.Path));
  const std::string Selected = frmChooseDir->TreeView->SelectedPath();
  auto Create = [](std::function<void(QInputDialog*)> Answer) {
    bool Seen = false;
    AnswerNextModal<QInputDialog>(Answer, &Seen);
    frmChooseDir->btnCreateDirClick(frmChooseDir->btnCreateDir);
    EXPECT_TRUE(Seen);
  };
  auto Entries = [&] { return std::distance(std::filesystem::directory_iterator(Target.Path), {}); };

  Create([](QInputDialog* D) { D->setTextValue(D->textValue() + "/cancelled"); D->reject(); });
  EXPECT_EQ(Entries(), 0);
  EXPECT_EQ(frmChooseDir->TreeView->Root(), "/");

  Create([](QInputDialog* D) { D->accept(); });  // initial text unchanged
  EXPECT_EQ(Entries(), 0);

  frmChooseDir->Show();
  TShellTreeView& Tree = *frmChooseDir->TreeView;
  Create([](QInputDialog* D) { D->setTextValue(D->textValue() + "/a/b/c"); D->accept(); });
  EXPECT_TRUE(std::filesystem::is_directory(Target / "a/b/c"));
  // The new folder is selected where it lies, below its parents, opened
  // and in view: the user sees where it is.
  EXPECT_EQ(Tree.Root(), "/") << "only the new folder shows, its parents gone";
  ASSERT_EQ(Tree.SelectedPath(), Selected + "/a/b/c");
  for (QTreeWidgetItem* Parent = Tree.currentItem()->parent(); Parent; Parent = Parent->parent())
    EXPECT_TRUE(Parent->isExpanded()) << Parent->text(0).toStdString() << " is closed";
  QApplication::processEvents();
  EXPECT_TRUE(Tree.viewport()->rect().intersects(Tree.visualItemRect(Tree.currentItem())))
      << "the new folder is scrolled out of view";
  EXPECT_EQ(Tree.toolTip().toStdString(), Selected + "/a/b/c") << "no hint names the selected folder";
  frmChooseDir->btnOkClick(frmChooseDir->btnOk);
  EXPECT_EQ(frmInstall->TargetFolder, Selected + "/a/b/c");

  Create([](QInputDialog* D) { D->setTextValue("relative"); D->accept(); });
  EXPECT_TRUE(std::filesystem::is_directory(Target / "a/b/c/relative"));
  EXPECT_EQ(Tree.SelectedPath(), Selected + "/a/b/c/relative");
  frmChooseDir->Close();
}

// A folder that cannot be made is said in a box naming it and why; the
// chooser stays open with the folder selected before, so the next Select
// takes no folder the user did not mean.
TEST_F(InstallWindows, CreateSaysWhyAFolderCannotBeMade) {
  { std::ofstream(Target / "a file") << "x"; }
  const struct { const char* Fault; std::string Path; std::string Why; } Cases[] = {
      {"a folder the system refuses passes without a word", "/proc/nope", "No such file or directory"},
      {"a file in the way passes without a word", Target / "a file/sub", "Not a directory"},
  };
  for (const auto& C : Cases) {
    ASSERT_TRUE(frmChooseDir->TreeView->SelectPath(Target.Path));
    const std::string Before = frmChooseDir->TreeView->SelectedPath();
    frmChooseDir->SetModalResult(mrNone);
    AnswerNextModal<QInputDialog>([&](QInputDialog* D) {
      D->setTextValue(QString::fromStdString(C.Path));
      D->accept();
    });
    std::vector<std::string> Boxes;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
      if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Boxes.push_back(Box->text().toStdString());
        Box->accept();
      }
    });
    Poll.start(5);
    frmChooseDir->btnCreateDirClick(frmChooseDir->btnCreateDir);
    Poll.stop();
    EXPECT_EQ(Boxes, std::vector<std::string>{"The folder \"" + C.Path + "\" could not be created: " + C.Why +
                                              ". Create it in a folder you may write to (your home folder, for "
                                              "one), or select an existing folder."})
        << C.Fault;
    EXPECT_EQ(frmChooseDir->ModalResult(), mrNone) << C.Fault;
    EXPECT_EQ(frmChooseDir->TreeView->SelectedPath(), Before) << C.Fault;
  }
}

// Before Start!, the line the entries will take names the target folder,
// whole when it fits, else with its middle left out.
TEST_F(InstallWindows, TheLineNamesTheTargetFolderBeforeStart) {
  const std::string Long = "/home/someone/" + std::string(60, 'x') + "/Games/Demo Release";
  const struct { std::string Folder; bool Whole; } Cases[] = {{"/home/someone/Games", true}, {Long, false}};
  for (const auto& C : Cases) {
    frmInstall->TargetFolder = C.Folder;
    frmInstall->Show();
    const std::string Line = frmInstall->lblCurrentFile->Caption();
    const std::string Prefix = "Target folder: ";
    ASSERT_EQ(Line.compare(0, Prefix.size(), Prefix), 0) << Line;
    const QString Shown = QString::fromStdString(Line.substr(Prefix.size()));
    if (C.Whole) {
      EXPECT_EQ(Shown.toStdString(), C.Folder);
    } else {
      const QString Folder = QString::fromStdString(C.Folder);
      const int Halves = Shown.indexOf(QChar(0x2026));
      EXPECT_TRUE(Halves > 5 && Folder.startsWith(Shown.left(Halves)) && Folder.endsWith(Shown.mid(Halves + 1)) &&
                  Shown.size() - Halves > 5)
          << Line << ": not cut in the middle";
    }
    const QRect Label = frmInstall->lblCurrentFile->geometry();
    EXPECT_LE(Label.right(), frmInstall->width() - Label.left()) << Line << ": runs off the window";
    frmInstall->Close();
  }
}

}  // namespace
