// The installation window's ACE half: the callbacks' texts and answers as
// the library would call them, and whole runs through the real library.

#include "InstallerDesign.h"
#include "ModalAnswer.h"
#include "TestUtils.h"
#include "tools/writers/ace_writer.h"
#include "app/uMain.h"
#include "install/UnAceV2.h"
#include "app/uChooseDir.h"
#include "app/uInstall.h"
#include "controls/MyButton.h"
#include "platform/DesignData.h"
#include "platform/Gauges.h"
#include "platform/StdCtrls.h"
#include "storage/acFileStorage.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

// The section name is spelled as the program's own missing-volume message quotes it. One test
// finds the literal text "Disks=1" in here and replaces it, so changing that text makes its
// replace throw.
const char kAceIni[] =
    "[Genaral]\r\nDisks=1\r\n[Archive]\r\nType=ACE\r\nFileName=release.ace\r\n"
    "[SkinMain]\r\nBack=MainBack.jpg\r\n[SkinInstall]\r\nStartTop=145\r\nStartLeft=8\r\n";

// Every box shown while Action runs, answered by Answer (default: accept).
std::vector<std::string> BoxesDuring(const std::function<void()>& Action,
                                     std::function<void(QMessageBox*)> Answer = nullptr) {
  std::vector<std::string> Texts;
  QTimer Poll;
  // Action blocks in the box's own event loop, and the timer fires from inside that loop. A box
  // that Answer leaves open is met again at the next tick and its text recorded twice. Other modal
  // dialogs are passed over, so a test expecting one has to answer it by other means.
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      Texts.push_back(Box->text().toStdString());
      if (Answer)
        Answer(Box);
      else
        Box->accept();
    }
  });
  Poll.start(5);
  Action();
  return Texts;
}

// When the box has no such button nothing is clicked and it stays open, so the caller has to name
// a button the box really offers.
void Press(QMessageBox* Box, QMessageBox::StandardButton Which) {
  if (QAbstractButton* B = Box->button(Which)) B->click();
}

// Each test gets its own runtime and target folders and a fresh set of windows. Design is a member
// because the main window is given its address; TearDown deletes the windows before the members
// go.
struct AceInstall : ::testing::Test {
  TScratchDir Runtime;
  TScratchDir Target;
  // Tests append file names to this directly, as in Support + "release", so it has to end in a
  // separator.
  std::string Support;
  TDesignData Design = InstallerDesign({BuiltSupportFile("UnRAR.dll"), BuiltSupportFile("MainBack.JPG"),
                                        BuiltSupportFile("UNACEV2.DLL"), {"installer.ini", kAceIni}});

  void SetUp() override {
    // The flag is global and outlives the windows. Left set by a cancelled run, it would end the
    // ACE runs of the next test at once, so it is cleared both here and in TearDown.
    AceStopRequested = false;
    ::chmod(Runtime.Path.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", Runtime.Path.c_str(), 1);
    // The main window comes first, after XDG_RUNTIME_DIR points at the scratch folder, because the
    // support folder's path is read from it on the next line.
    frmMain = new TfrmMain(nullptr, &Design);
    Support = frmMain->SupportDir;
    frmChooseDir = new TfrmChooseDir(nullptr);
    frmInstall = new TfrmInstall(nullptr);
    frmInstall->TargetFolder = Target.Path;
  }
  void TearDown() override {
    DeleteInstallerWindows();
    AceStopRequested = false;
  }
  // Calls the click handler directly, so it returns only when the run is over and its boxes are
  // answered. The texts come back in the order shown, which lets a test compare the whole dialogue
  // at once.
  std::vector<std::string> Start(std::function<void(QMessageBox*)> Answer = nullptr) {
    return BoxesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); }, std::move(Answer));
  }
};

AceFileData EntryNamed(const char* Name, uint64_t Size = 0) {
  AceFileData F{};
  F.Name = Name;
  F.Size = Size;
  return F;
}

TEST_F(AceInstall, ErrorCallbackShowsErrorProcFirstThenTheTabledText) {
  // The callback is handed nothing but a record, so the session has to be open around the calls to
  // tie them to this window's run.
  TAceSession Session(frmInstall->AceRun(), "");
  AceArchiveData Archive{};
  Archive.ArchiveName = "/support/release.ace";
  AceFileData Entry = EntryNamed("docs\\setup.exe");
  // Kind picks the name that goes into the text: none for 0, the archive for 1, the entry for 2.
  // Code 600 shows it: the same "unknown" is followed by the archive's path under kind 1 and by
  // the entry's name under kind 2, with no space between. Known codes answer 0, unknown ones 2.
  const struct {
    const char* Fault;
    uint32_t Kind, Code;
    std::string Text;
    int32_t Answer;
  } Rows[] = {
      {"550 names the archive in the middle", 1, 550, "could not open archive /support/release.ace for reading", 0},
      {"586 is followed directly by the entry", 2, 586, "compression method not known to this Dll versiondocs\\setup.exe", 0},
      {"582 names the entry", 2, 582, "error opening docs\\setup.exe for writing", 0},
      {"known general code", 0, 512, "Error: not enough memory", 0},
      {"unknown general code answers cancel", 0, 999, "Error: unknown", 2},
      {"unknown archive code answers cancel", 1, 600, "unknown/support/release.ace", 2},
      {"unknown entry code answers cancel", 2, 600, "unknowndocs\\setup.exe", 2},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Fault);
    AceErrorRecord E{};
    E.Kind = R.Kind;
    E.Code = R.Code;
    E.Archive = &Archive;
    E.File = &Entry;
    // No row expects -1, so a callback that never ran cannot pass for one that answered.
    int32_t Answer = -1;
    EXPECT_EQ(BoxesDuring([&] { Answer = AceErrorCallback(&E); }), (std::vector<std::string>{"ErrorProc", R.Text}));
    EXPECT_EQ(Answer, R.Answer);
  }
  // A kind outside the table, with the archive and file fields left zero: only the "ErrorProc" box
  // may appear, with no second text, and the answer is cancel.
  AceErrorRecord Other{};
  Other.Kind = 9;
  int32_t Answer = -1;
  EXPECT_EQ(BoxesDuring([&] { Answer = AceErrorCallback(&Other); }), (std::vector<std::string>{"ErrorProc"}));
  EXPECT_EQ(Answer, 2);
}

TEST_F(AceInstall, RequestCallbackAnswersAsTabled) {
  AceFileData Entry = EntryNamed("game.exe");
  AceGlobalData Global{};
  AceRequestRecord R{};
  R.Global = &Global;
  R.File = &Entry;
  int32_t Answer = -1;
  // Held by pointer because the test later closes this session and opens another with a password.
  auto Session = std::make_unique<TAceSession>(frmInstall->AceRun(), "");

  // Asking for the next volume is answered with 0 and no box, so the user is not questioned
  // between volumes.
  R.Kind = 1;
  R.Code = ACE_REQUEST_NEXT_VOLUME;
  EXPECT_TRUE(BoxesDuring([&] { Answer = AceRequestCallback(&R); }).empty());
  EXPECT_EQ(Answer, 0);

  // The overwrite question turns No into 1 and Yes into 0; the value 2 is kept for requests the
  // callback does not know.
  R.Kind = 2;
  R.Code = ACE_REQUEST_OVERWRITE;
  EXPECT_EQ(BoxesDuring([&] { Answer = AceRequestCallback(&R); }, [](QMessageBox* B) { Press(B, QMessageBox::No); }),
            (std::vector<std::string>{"overwrite existing file game.exe"}));
  EXPECT_EQ(Answer, 1);
  BoxesDuring([&] { Answer = AceRequestCallback(&R); }, [](QMessageBox* B) { Press(B, QMessageBox::Yes); });
  EXPECT_EQ(Answer, 0);

  // The code is still the overwrite code here, so a known code under a foreign kind must be
  // refused as well. The case after the loop is the reverse, a known kind with the unknown code
  // 999.
  for (uint32_t Kind : {0u, 3u}) {
    R.Kind = Kind;
    EXPECT_EQ(BoxesDuring([&] { Answer = AceRequestCallback(&R); }), (std::vector<std::string>{"unknown request"}));
    EXPECT_EQ(Answer, 2);
  }
  R.Kind = 2;
  R.Code = 999;
  EXPECT_EQ(BoxesDuring([&] { Answer = AceRequestCallback(&R); }), (std::vector<std::string>{"unknown request"}));
  EXPECT_EQ(Answer, 2);

  // The configured password goes into the global record, never into a box.
  Session.reset();
  // The old session is closed before this line on purpose: a plain assignment would construct the
  // new one first, and two sessions would be open at once.
  Session = std::make_unique<TAceSession>(frmInstall->AceRun(), "hunter2");
  R.Code = ACE_REQUEST_PASSWORD;
  const auto Boxes = BoxesDuring([&] { Answer = AceRequestCallback(&R); }, [](QMessageBox* B) { Press(B, QMessageBox::Yes); });
  // An assertion rather than an expectation, because the next lines read Boxes[0].
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("game.exe"), std::string::npos);
  EXPECT_EQ(Boxes[0].find("hunter2"), std::string::npos);
  EXPECT_EQ(Answer, 0);
  ASSERT_NE(Global.DecryptPassword, nullptr);
  EXPECT_STREQ(Global.DecryptPassword, "hunter2");
}

TEST_F(AceInstall, WithoutAConfiguredPasswordAMaskedBoxAsksAndCancelAnswersNo) {
  TAceSession Session(frmInstall->AceRun(), "");
  AceFileData Entry = EntryNamed("secret.txt");
  AceGlobalData Global{};
  AceRequestRecord R{};
  R.Kind = 2;
  R.Code = ACE_REQUEST_PASSWORD;
  R.Global = &Global;
  R.File = &Entry;
  bool Masked = false;
  // Armed before the callback is called, since the call blocks until the dialog closes. Rejecting
  // it has to give 1, the same answer as No in the overwrite question.
  AnswerNextModal<QInputDialog>([&](QInputDialog* D) {
    Masked = D->textEchoMode() == QLineEdit::Password;
    D->reject();
  });
  EXPECT_EQ(AceRequestCallback(&R), 1);
  EXPECT_TRUE(Masked);
}

TEST_F(AceInstall, StateCallbackDrivesTheLineAndGauges) {
  TAceSession Session(frmInstall->AceRun(), "");
  AceArchiveData Archive{};
  Archive.ArchiveName = "/support/release.ace";
  AceFileData Entry = EntryNamed("docs\\readme.txt", 5000);
  AceStateRecord S{};
  S.Archive = &Archive;
  S.File = &Entry;
  S.Operation = ACE_OPERATION_EXTRACT;

  // One record is reused for the whole test, so each step sets just the fields that change and the
  // labels and gauges carry over from the step before.
  S.Kind = 1;
  S.Code = ACE_STATE_ARCHIVE;
  EXPECT_EQ(AceStateCallback(&S), 0);
  EXPECT_EQ(frmInstall->lblCurrentFile->Caption(), "/support/release.ace");

  S.Kind = 2;
  S.Code = ACE_STATE_ENTRY;
  S.Operation = ACE_OPERATION_TEST;  // another operation shows nothing
  EXPECT_EQ(AceStateCallback(&S), 0);
  EXPECT_EQ(frmInstall->lblCurrentFile->Caption(), "/support/release.ace");
  S.Operation = ACE_OPERATION_EXTRACT;
  EXPECT_EQ(AceStateCallback(&S), 0);
  EXPECT_EQ(frmInstall->lblCurrentFile->Caption(), "docs\\readme.txt");
  // The entry's gauge runs in bytes: its maximum is the entry's size of 5000, and FileProcessed
  // arrives below unscaled as 1234.
  EXPECT_EQ(frmInstall->curProgress->MaxValue(), 5000);

  // 3 MiB of 10 MiB: the total gauge counts KiB.
  AceProgressData P{};
  P.TotalProcessed = 3u << 20;
  P.TotalSize = 10u << 20;
  P.FileProcessed = 1234;
  S.Kind = 7;
  S.Code = ACE_STATE_PROGRESS;
  S.Detail.Progress = &P;
  // A maximum the callback has to replace. 3 << 20 bytes divided by 1024 is 3072 and 10 << 20 is
  // 10240, so finding 100000 afterwards would mean the total was not taken from the record.
  frmInstall->totProgress->SetMaxValue(100000);
  EXPECT_EQ(AceStateCallback(&S), 0);
  EXPECT_EQ(frmInstall->totProgress->Progress(), 3072);
  EXPECT_EQ(frmInstall->totProgress->MaxValue(), 10240);
  EXPECT_EQ(frmInstall->curProgress->Progress(), 1234);

  S.Kind = 8;
  S.Code = ACE_STATE_CHECKSUM;
  S.Detail.ChecksumOk = 0;
  EXPECT_EQ(BoxesDuring([&] { AceStateCallback(&S); }), (std::vector<std::string>{"CRC-check error"}));
  S.Detail.ChecksumOk = 1;
  EXPECT_TRUE(BoxesDuring([&] { AceStateCallback(&S); }).empty());

  // The record still reports a good checksum, which has just passed without a box, so the answer 2
  // can come only from the stop flag.
  AceStopRequested = true;
  EXPECT_EQ(AceStateCallback(&S), 2);
}

TEST_F(AceInstall, StartInstallsAnAceSetAndSaysDone) {
  acew::Options O;
  O.solid = true;
  O.volumeSize = 30000;
  // Only this entry has a password, so exactly one question is expected, although the set holds
  // three entries.
  acew::Entry Secret = acew::Entry::file("docs\\secret.txt", acew::text(20000, 2));
  Secret.password = "open sesame";
  const std::vector<acew::Entry> Entries = {acew::Entry::folder("docs"), acew::Entry::file("docs\\readme.txt", acew::text(60000, 1)),
                                            Secret};
  acew::write(Support + "release", Entries, O);
  frmInstall->ArchivePassword = "open sesame";
  // The password question is answered through its Yes button. The closing box has no Yes and is
  // simply accepted, which is why the answer depends on the buttons present.
  EXPECT_EQ(Start([](QMessageBox* B) {
              if (B->button(QMessageBox::Yes))
                Press(B, QMessageBox::Yes);
              else
                B->accept();
            }),
            (std::vector<std::string>{"The file docs\\secret.txt is encrypted. It will be extracted with the archive's "
                                      "password. Go on?",
                                      "Done extracting!"}));
  // Compared inside EXPECT_TRUE so that a mismatch does not print tens of thousands of bytes.
  EXPECT_TRUE(ReadAll(Target / "docs/readme.txt") == Entries[1].data);
  EXPECT_TRUE(ReadAll(Target / "docs/secret.txt") == Secret.data);
  EXPECT_EQ(frmInstall->lblCurrentFile->Caption(), "docs\\secret.txt");
}

// Once the window is up, the box a run ends with is built while it waits
// for Start!; shown, it is the box MessageDlg builds at the end of a run
// (caption, icon, buttons, size), and a later run builds its own.
TEST_F(AceInstall, TheEndBoxBuiltWhileTheWindowWaitsIsTheOneMessageDlgBuilds) {
  acew::write(Support + "release", {acew::Entry::file("readme.txt", acew::text(3000, 1))}, {});
  frmInstall->show();
  QMessageBox* Ahead = nullptr;
  // Waiting this way keeps the event loop running, which lets the window do its work while idle.
  // The box is recognised by being a top-level message box that is not visible.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* Box = qobject_cast<QMessageBox*>(W); Box && !Box->isVisible()) Ahead = Box;
    return Ahead != nullptr;
  })) << "no box was built while the window waited";
  struct TShown {
    QMessageBox* Box;
    std::string Caption;
    QMessageBox::Icon Icon;
    QMessageBox::StandardButtons Buttons;
    QSize Size;
  };
  std::vector<TShown> Shown;
  // The look is recorded before accept, while the box is still on screen with its final size.
  const auto Record = [&](QMessageBox* B) {
    Shown.push_back({B, B->windowTitle().toStdString(), B->icon(), B->standardButtons(), B->size()});
    B->accept();
  };
  EXPECT_EQ(Start(Record), (std::vector<std::string>{"Done extracting!"}));
  // With the file still there, the second run would have something to overwrite and could ask
  // about it; removing it keeps the closing box the only one.
  std::filesystem::remove(Target / "readme.txt");
  EXPECT_EQ(Start(Record), (std::vector<std::string>{"Done extracting!"}));
  ASSERT_EQ(Shown.size(), 2u);
  // The first run must show the very box found waiting. The second run's box is compared by its
  // look alone, not by its address.
  EXPECT_EQ(Shown[0].Box, Ahead);
  for (const TShown& S : Shown) {
    EXPECT_EQ(S.Caption, "Information");
    EXPECT_EQ(S.Icon, QMessageBox::Information);
    EXPECT_EQ(S.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  }
  EXPECT_EQ(Shown[0].Size, Shown[1].Size) << "the box built ahead is laid out otherwise";
}

// A set cut between two entries reads to its end as if whole; the window
// holds the volumes read against installer.ini's count and names the first
// one missing, by the path a user can look at, instead of saying done.
TEST_F(AceInstall, ASetMissingItsLastVolumesIsNeverDone) {
  std::vector<acew::Entry> Entries;
  for (int I = 0; I < 4; ++I)
    Entries.push_back(acew::Entry::file(std::string(1, static_cast<char>('a' + I)) + ".bin",
                                        acew::noise(900, static_cast<unsigned>(70 + I)), 0));
  acew::Options O;
  O.volumeSize = 1000;  // one entry a volume, each volume ending between two entries
  std::string Ini = kAceIni;
  // Replaces the seven characters of "Disks=1". The new count has to equal the number of volumes
  // written below, which each row asserts to be 4.
  Ini.replace(Ini.find("Disks=1"), 7, "Disks=4");
  WriteAll(Support + "installer.ini", Ini);
  const std::string Shown = frmMain->FileStorage->ExtractFolderName();
  auto Missing = [&](const char* Volume) {
    return "The archive's volume " + Shown + Volume +
           " is missing, one of the 4 that installer.ini names ([Genaral] Disks): the installer may be damaged, "
           "download it again.";
  };
  // The four volumes are release.ace, release.c00, release.c01 and release.c02. With the last two
  // gone the message must name release.c01, the first one missing in reading order, even though
  // the row removes release.c02 before it.
  const struct {
    const char* Fault;
    std::vector<const char*> Removed;
    std::vector<std::string> Boxes;
  } Rows[] = {
      {"a whole set is short", {}, {"Done extracting!"}},
      {"the last volume missing passes for done", {"release.c02"}, {Missing("release.c02"), "Aborting extraction!"}},
      {"the last two missing pass for done", {"release.c02", "release.c01"},
       {Missing("release.c01"), "Aborting extraction!"}},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Fault);
    // Each row writes the whole set again, since the row before may have deleted volumes, and
    // empties the target so that files already extracted raise no overwrite question.
    ASSERT_EQ(acew::write(Support + "release", Entries, O).size(), 4u);
    for (const char* Volume : R.Removed) std::filesystem::remove(Support + Volume);
    std::filesystem::remove_all(Target.Path);
    std::filesystem::create_directories(Target.Path);
    EXPECT_EQ(Start(), R.Boxes);
  }
}

// The support folder is opened through the handle the installer holds on
// it, but every sentence and line names it by the path a user can look at.
TEST_F(AceInstall, MessagesNameTheSupportFolderByItsRealPath) {
  const std::string Shown = frmMain->FileStorage->ExtractFolderName();
  // The test rests on the two paths being different: were Support an ordinary path, the search for
  // "/proc/self/fd/" in the messages would prove nothing.
  ASSERT_EQ(Support.rfind("/proc/self/fd/", 0), 0u) << Support;
  ASSERT_EQ(Shown.find("/proc/"), std::string::npos) << Shown;
  const std::vector<acew::Entry> Release = {acew::Entry::file("data.bin", acew::noise(90000, 4))};
  acew::Options Volumes;
  Volumes.volumeSize = 30000;
  const struct {
    const char* Fault;
    std::string Type;
    std::function<void()> Place;
    std::string Named;  // the file the messages must name
  } Rows[] = {
      {"a missing first volume", "ACE", [] {}, "release.ace"},
      {"a missing next volume", "ACE",
       [&] {
         // More than two volumes are needed for release.c01 to exist and be removed. A failed
         // assertion leaves only this lambda, so the run below still starts.
         ASSERT_GT(acew::write(Support + "release", Release, Volumes).size(), 2u);
         std::filesystem::remove(Support + "release.c01");
       },
       "release.c01"},
      {"a file that is no ACE archive", "ACE", [&] { WriteAll(Support + "release.ace", std::string(4000, 'x')); },
       "release.ace"},
      {"the line naming the archive", "ACE", [&] { acew::write(Support + "release", {}, {}); }, "release.ace"},
      {"a missing RAR archive", "RAR", [] {}, "release.ace"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Fault);
    // Without these removals, the set written for one row would be found by the next, and the rows
    // that expect a missing archive would extract it.
    std::filesystem::remove(Support + "release.ace");
    std::filesystem::remove(Support + "release.c00");
    frmInstall->ArchiveType = R.Type;
    frmInstall->dRar->Archivefilename = Support + "release.ace";
    // Cleared so that a path left by the row before cannot count as this row's message.
    frmInstall->lblCurrentFile->SetCaption("");
    R.Place();
    std::vector<std::string> Seen = Start();
    // The line in the window is checked along with the boxes; for the empty archive the row is
    // about that line. Every text must be free of the handle path, but one naming the file is
    // enough.
    Seen.push_back(frmInstall->lblCurrentFile->Caption());
    bool Named = false;
    for (const std::string& Text : Seen) {
      EXPECT_EQ(Text.find("/proc/self/fd/"), std::string::npos) << Text;
      Named = Named || Text.find(Shown + R.Named) != std::string::npos;
    }
    EXPECT_TRUE(Named) << testing::PrintToString(Seen);
  }
}

TEST_F(AceInstall, CancelStopsTheRunAndEveryLaterRun) {
  // Six MiB gives the run enough length for Cancel to arrive before the entry is finished.
  acew::write(Support + "release", {acew::Entry::file("big.bin", acew::text(6 << 20, 3))}, {});
  // Cancel pressed while the run goes: the next state callback cancels.
  int States = 0;
  QTimer Press;
  QObject::connect(&Press, &QTimer::timeout, [&] {
    // Waits for progress above 0 so that Cancel lands in the middle of the entry, and checks the
    // flag so that it is pressed only once.
    if (frmInstall->curProgress->Progress() > 0 && !AceStopRequested) frmInstall->btnCancelClick(frmInstall->btnCancel);
    ++States;
  });
  Press.start(0);
  EXPECT_EQ(Start(), (std::vector<std::string>{"Aborting extraction!"}));
  Press.stop();
  // The run does not clear the flag when it ends, and that is what stops the next Start below. In
  // this test only the fixture resets it.
  EXPECT_TRUE(AceStopRequested);
  EXPECT_FALSE(std::filesystem::exists(Target / "big.bin"));

  // Every later ACE run ends at once.
  EXPECT_EQ(Start(), (std::vector<std::string>{"Aborting extraction!"}));
  EXPECT_FALSE(std::filesystem::exists(Target / "big.bin"));
}

TEST_F(AceInstall, ARunWithoutTheLibraryOrWithATooLongFolderIsRefusedWithASentence) {
  // No archive is written in this test, so a single box about the path, 301 characters long, shows
  // that the folder is refused before the archive is missed.
  frmInstall->TargetFolder = "/" + std::string(300, 'x');
  auto Boxes = Start();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("Choose a folder with a shorter path"), std::string::npos) << Boxes[0];

  UnloadUnAceLibrary();
  // The folder is valid again, which leaves the unloaded library as the reason for this refusal.
  frmInstall->TargetFolder = Target.Path;
  Boxes = Start();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("could not be loaded"), std::string::npos) << Boxes[0];
}

}  // namespace
