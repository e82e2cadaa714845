// The main window created the way the installer creates it: from design data
// carrying the support files, into a private temporary folder.

#include "InstallerDesign.h"
#include "ModalAnswer.h"
#include "TestUtils.h"
#include "app/uMain.h"
#include "controls/MyButton.h"
#include "controls/MyScroller.h"
#include "platform/Application.h"
#include "platform/DesignData.h"
#include "platform/SysUtils.h"
#include "storage/acFileStorage.h"

#include <QMessageBox>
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
  const std::string Kept = "Ifmmp";
  Form->UnscrambleText(Kept);
  EXPECT_EQ(Kept, "Ifmmp");
  delete Form;
}

TEST_F(MainWindow, CreationWritesTheSupportFilesAndDressesTheWindow) {
  TDesignData D = ShippedDesign();
  auto Form = std::make_unique<TfrmMain>(nullptr, &D);
  for (const char* Name : kSupportFiles)
    EXPECT_EQ(ReadAll(Support + Name), ReadAll(std::string(SUPPORT_FILES_DIR) + "/" + Name)) << Name;
  EXPECT_EQ(Form->SupportDir, Support);
  EXPECT_EQ(Form->NFOPath, Support + "release.nfo");
  EXPECT_EQ(Form->Ini->FileName(), Support + "installer.ini");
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
  for (const char* Name : kSupportFiles) EXPECT_FALSE(std::filesystem::exists(Support + Name)) << Name;
  EXPECT_TRUE(std::filesystem::is_directory(Support));
}

TEST_F(MainWindow, AMissingSkinIsReportedAndTheWindowGoesOn) {
  TDesignData D = InstallerDesign({{"installer.ini", "[SkinMain]\r\nBack=missing.jpg\r\nInstallTop=99\r\n"}});
  bool Seen = false;
  std::string Text;
  AnswerNextModal<QMessageBox>([&](QMessageBox* B) { Text = B->text().toStdString(); B->accept(); }, &Seen);
  auto Form = std::make_unique<TfrmMain>(nullptr, &D);
  EXPECT_TRUE(Seen);
  EXPECT_NE(Text.find("missing.jpg"), std::string::npos) << Text;
  EXPECT_EQ(Form->btnInstall->pos(), QPoint(212, 25));  // design position kept
  EXPECT_EQ(Form->size(), QSize(0, 0));
}

TEST_F(MainWindow, ASupportFolderOthersCanWriteIsRefusedBeforeAnythingIsWritten) {
  ::mkdir(Support.c_str(), 0700);
  ::chmod(Support.c_str(), 0777);
  TDesignData D = ShippedDesign();
  EXPECT_THROW(TfrmMain(nullptr, &D), EFolderError);
  EXPECT_TRUE(std::filesystem::is_empty(Support));
}

TEST_F(MainWindow, DesignDataForAPartTheWindowLacksIsRefused) {
  TDesignData D = ShippedDesign();
  D.FindOrAdd("btnNowhere").Properties.push_back({"Caption", TDesignValue::String("x")});
  EXPECT_THROW(TfrmMain(nullptr, &D), EPayloadError);
  EXPECT_FALSE(std::filesystem::exists(Support));
}

}  // namespace
