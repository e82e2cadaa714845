// The main window created the way the installer creates it: from design data
// carrying the support files, into a private temporary folder.

#include "InstallerDesign.h"
#include "ModalAnswer.h"
#include "TestUtils.h"
#include "app/uMain.h"
#include "app/uChooseDir.h"
#include "app/uInstall.h"
#include "controls/MyButton.h"
#include "controls/MyScroller.h"
#include "platform/Application.h"
#include "platform/DesignData.h"
#include "platform/SysUtils.h"
#include "storage/acFileStorage.h"

#include <QMessageBox>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const char* const kSupportFiles[] = {"bass.dll",   "MainBack.JPG", "UnRAR.dll",
                                     "Freaky1.xm", "UNACEV2.DLL",  "installer.ini"};

TDesignData ShippedDesign() {
  std::vector<std::pair<std::string, std::string>> Files;
  for (const char* Name : kSupportFiles) Files.push_back(BuiltSupportFile(Name));
  return InstallerDesign(Files);
}

struct MainWindow : ::testing::Test {
  TScratchDir Runtime;
  std::string Support;
  void SetUp() override {
    ::chmod(Runtime.Path.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", Runtime.Path.c_str(), 1);
    Support = Runtime / "Installer/";
    Application().SetTitle("Maltrev's Installer");
  }
};

// Qt adds its display name to every title it hands the window system
// ("Error — Maltrev's Installer"); boxes and windows carry exactly their
// captions, so the application title must not become that name.
TEST(ApplicationTitle, IsNotAddedToWindowTitles) {
  Application().SetTitle("Maltrev's Installer");
  EXPECT_EQ(Application().Title(), "Maltrev's Installer");
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
}

TEST(UnscrambleText, TurnsEveryCodeBackByOne) {
  TScratchDir Runtime;
  ::setenv("XDG_RUNTIME_DIR", Runtime.Path.c_str(), 1);
  TDesignData D = InstallerDesign({});
  TfrmMain* Form = nullptr;
  AnswerNextModal<QMessageBox>([](QMessageBox* B) { B->accept(); });  // no skin in this design
  Form = new TfrmMain(nullptr, &D);
  const struct { std::string In, Out; } Cases[] = {
      {"", ""},
      {"Ifmmp!", "Hello "},
      {std::string("\x00\x01\xff", 3), std::string("\xff\x00\xfe", 3)},
      {std::string(5000, 'b'), std::string(5000, 'a')},
  };
  for (const auto& C : Cases) EXPECT_EQ(Form->UnscrambleText(C.In), C.Out);
  delete Form;
}

TEST_F(MainWindow, CreationWritesTheSupportFilesAndDressesTheWindow) {
  TDesignData D = ShippedDesign();
  auto Form = std::make_unique<TfrmMain>(nullptr, &D);
  // The files go into a fresh folder of this run's own below Installer/,
  // reached through the folder's open handle.
  const std::string RunFolder = Form->FileStorage->ExtractFolderName();
  EXPECT_EQ(RunFolder.rfind(Support, 0), 0u) << RunFolder;
  EXPECT_EQ(RunFolder.find('/', Support.size()), RunFolder.size() - 1) << RunFolder;
  EXPECT_EQ(Form->SupportDir.rfind("/proc/self/fd/", 0), 0u) << Form->SupportDir;
  for (const char* Name : kSupportFiles) {
    EXPECT_EQ(ReadAll(RunFolder + Name), ReadAll(std::string(SUPPORT_FILES_DIR) + "/" + Name)) << Name;
    EXPECT_EQ(ReadAll(Form->SupportDir + Name), ReadAll(RunFolder + Name)) << Name;
  }
  EXPECT_EQ(Form->NFOPath, Form->SupportDir + "release.nfo");
  EXPECT_EQ(Form->Ini->FileName(), Form->SupportDir + "installer.ini");
  EXPECT_EQ(Form->size(), QSize(320, 240));
  EXPECT_EQ(Form->btnInstall->pos(), QPoint(212, 25));
  EXPECT_EQ(Form->btnNFO->pos(), QPoint(212, 84));
  EXPECT_EQ(Form->btnExit->pos(), QPoint(212, 144));
  ASSERT_EQ(Form->ScrollingText->Strings().size(), 1u);
  EXPECT_EQ(Form->ScrollingText->Strings()[0].rfind("Welcome to Maltrev's Installer", 0), 0u);
  for (TMyButton* B : {Form->btnInstall, Form->btnNFO, Form->btnExit}) {
    EXPECT_EQ(B->font().family(), "Times New Roman");
    EXPECT_EQ(B->font().pointSize(), 18);
  }

  Form.reset();
  EXPECT_FALSE(std::filesystem::exists(RunFolder));
  EXPECT_TRUE(std::filesystem::is_directory(Support));
  EXPECT_TRUE(std::filesystem::is_empty(Support));
}

// A support file that cannot be written ends the start with a sentence that
// names it and says why; what was written is removed again.
TEST_F(MainWindow, ASupportFileThatCannotBeWrittenStopsTheStart) {
  TDesignData D = ShippedDesign();
  std::string Message;
  {
    TFileSizeLimit Limit(1024);  // bass.dll, the first file, does not fit
    try {
      TfrmMain Form(nullptr, &D);
      ADD_FAILURE() << "the window was created";
    } catch (const EFolderError& E) {
      Message = E.Message();
    }
  }
  EXPECT_NE(Message.find("\"bass.dll\""), std::string::npos) << Message;
  EXPECT_NE(Message.find(std::strerror(EFBIG)), std::string::npos) << Message;
  EXPECT_NE(Message.find(Support), std::string::npos) << Message;
  EXPECT_TRUE(std::filesystem::is_empty(Support));
}

// A skin that cannot be loaded is reported in a sentence; the windows then
// keep their design, a plain rectangle with usable buttons, instead of
// vanishing with every way to quit the installer.
TEST_F(MainWindow, ASkinThatCannotBeLoadedLeavesUsableUnskinnedWindows) {
  const std::string Picture = ReadAll(std::string(SUPPORT_FILES_DIR) + "/MainBack.JPG");
  const std::string Unnamed = "installer.ini does not name the skin picture: the setting \"Back\" in section "
                              "[SkinMain] is missing or empty.";
  const std::string Skinned = "[SkinMain]\r\nBack=MainBack.jpg\r\nInstallTop=99\r\n"
                              "[SkinDir]\r\nOkTop=1\r\n[SkinInstall]\r\nStartTop=1\r\n";
  const struct { const char* Fault; std::string Ini; std::string Jpeg; std::string Says; } Cases[] = {
      {"empty installer.ini", "", Picture, Unnamed},
      {"binary installer.ini", std::string("\x7f" "ELF\x02\x01\0\0[\xff]\r\nBack\0=\x01\n\xfe\xff", 22), Picture, Unnamed},
      {"no Back key", "[SkinMain]\r\nInstallTop=99\r\n", Picture, Unnamed},
      {"empty Back value", "[SkinMain]\r\nBack=\r\n", Picture, Unnamed},
      {"missing picture", "[SkinMain]\r\nBack=missing.jpg\r\n", Picture, "missing.jpg\" cannot be opened"},
      {"corrupt JPEG", Skinned, "\xff\xd8\xff\xe0 not a picture at all", "MainBack.JPG\" cannot be read"},
      {"truncated JPEG", Skinned, Picture.substr(0, Picture.size() / 2), "MainBack.JPG\" cannot be read"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Fault);
    TDesignData D = InstallerDesign({{"installer.ini", C.Ini}, {"MainBack.JPG", C.Jpeg}, BuiltSupportFile("UNACEV2.DLL")});
    std::vector<std::string> Boxes = MessagesDuring([&] { frmMain = new TfrmMain(nullptr, &D); });
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find(C.Says), std::string::npos) << Boxes[0];
    EXPECT_EQ(Boxes[0].find("Is a directory"), std::string::npos) << Boxes[0];
    EXPECT_TRUE(Boxes[0].ends_with(" The installer goes on without its skin.")) << Boxes[0];
    // The picture by the support folder's real path, not the handle the
    // installer opens it through.
    EXPECT_EQ(Boxes[0].find("/proc/self/fd/"), std::string::npos) << Boxes[0];
    if (C.Says != Unnamed)
      EXPECT_NE(Boxes[0].find("The picture \"" + frmMain->FileStorage->ExtractFolderName()), std::string::npos)
          << Boxes[0];

    // Each window: its design size, no shape, faced buttons at their design places.
    Boxes = MessagesDuring([&] {
      frmChooseDir = new TfrmChooseDir(nullptr);
      frmInstall = new TfrmInstall(nullptr);
    });
    EXPECT_EQ(Boxes, (std::vector<std::string>{}));
    const struct { TSkinForm* Window; QSize Size; std::vector<std::pair<TMyButton*, QPoint>> Buttons; } Windows[] = {
        {frmMain, {353, 251}, {{frmMain->btnInstall, {212, 25}}, {frmMain->btnNFO, {212, 84}}, {frmMain->btnExit, {212, 144}}}},
        {frmChooseDir, {315, 238}, {{frmChooseDir->btnOk, {200, 8}}, {frmChooseDir->btnCreateDir, {200, 68}}}},
        {frmInstall, {381, 247}, {{frmInstall->btnStart, {8, 142}}, {frmInstall->btnCancel, {208, 145}}}},
    };
    for (const auto& W : Windows) {
      EXPECT_EQ(W.Window->size(), W.Size) << W.Window->Name();
      EXPECT_TRUE(W.Window->mask().isEmpty()) << W.Window->Name();
      for (const auto& [Button, At] : W.Buttons) {
        EXPECT_EQ(Button->pos(), At) << Button->Name();
        EXPECT_EQ(Button->Bitmap().size(), QSize(106, 53)) << Button->Name();
      }
    }

    // Exit, clicked through the window system, still closes the window.
    frmMain->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain));
    QTest::mouseClick(frmMain->windowHandle(), Qt::LeftButton, {}, frmMain->btnExit->geometry().center());
    EXPECT_FALSE(frmMain->isVisible());

    DeleteInstallerWindows();
    EXPECT_TRUE(std::filesystem::is_empty(Support));
  }
}

// Nothing is written where others can write: the start goes on to the
// next temporary folder, as it does past a full one. (With no usable
// folder left it ends; the storage tests hold that case, since the
// system's /tmp is always a candidate here.)
TEST_F(MainWindow, ASupportFolderOthersCanWriteIsPassedOverForTheNextTemporaryFolder) {
  ::mkdir(Support.c_str(), 0700);
  ::chmod(Support.c_str(), 0777);
  TScratchDir Next;
  ::chmod(Next.Path.c_str(), 0700);
  const char* const OldTmpDir = std::getenv("TMPDIR");
  const std::string KeptTmpDir = OldTmpDir ? OldTmpDir : "";
  ::setenv("TMPDIR", Next.Path.c_str(), 1);
  TDesignData D = ShippedDesign();
  {
    TfrmMain Main(nullptr, &D);
    EXPECT_EQ(Main.FileStorage->ExtractFolderName().rfind(Next / "Installer/", 0), 0u)
        << Main.FileStorage->ExtractFolderName();
    EXPECT_TRUE(std::filesystem::is_empty(Support));
  }
  if (OldTmpDir) ::setenv("TMPDIR", KeptTmpDir.c_str(), 1); else ::unsetenv("TMPDIR");
}

TEST_F(MainWindow, DesignDataForAPartTheWindowLacksIsRefused) {
  TDesignData D = ShippedDesign();
  D.FindOrAdd("btnNowhere").Properties.push_back({"Caption", TDesignValue::String("x")});
  EXPECT_THROW(TfrmMain(nullptr, &D), EPayloadError);
  EXPECT_FALSE(std::filesystem::exists(Support));
}

}  // namespace
