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
#include <cerrno>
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
