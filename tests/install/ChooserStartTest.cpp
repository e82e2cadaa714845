// The folder chooser's first folder: the user's home, opened and in view,
// under the root "/"; and the question before Select takes the root of the
// file system or a folder the user cannot write.

#include "InstallerDesign.h"
#include "ModalAnswer.h"
#include "TestUtils.h"
#include "app/uMain.h"
#include "controls/MyButton.h"
#include "app/uChooseDir.h"
#include "app/uInstall.h"
#include "platform/ShellCtrls.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kSupportFiles[] = {"bass.dll",   "MainBack.JPG", "UnRAR.dll",
                                     "Freaky1.xm", "UNACEV2.DLL",  "installer.ini"};

struct ChooserStart : ::testing::Test {
  TScratchDir Runtime;
  TScratchDir Scratch;
  std::unique_ptr<TDesignData> Design;
  std::optional<std::string> OldHome;

  void SetUp() override {
    if (const char* Home = std::getenv("HOME")) OldHome = Home;
    ::chmod(Runtime.Path.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", Runtime.Path.c_str(), 1);
    // Others may pass through, as through a real home's parents.
    ::chmod(Scratch.Path.c_str(), 0755);
    std::vector<std::pair<std::string, std::string>> Files;
    for (const char* Name : kSupportFiles) Files.push_back(BuiltSupportFile(Name));
    Design = std::make_unique<TDesignData>(InstallerDesign(Files));
    const auto Boxes = MessagesDuring([&] {
      frmMain = new TfrmMain(nullptr, Design.get());
      frmInstall = new TfrmInstall(nullptr);
    });
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  }
  void TearDown() override {
    DeleteInstallerWindows();
    if (OldHome) ::setenv("HOME", OldHome->c_str(), 1);
  }

  // The chooser as the installer creates it, with HOME set to Home (unset
  // when empty).
  void CreateChooser(const std::optional<std::string>& Home) {
    if (Home)
      ::setenv("HOME", Home->c_str(), 1);
    else
      ::unsetenv("HOME");
    frmChooseDir = new TfrmChooseDir(nullptr);
  }
};

TEST_F(ChooserStart, OpensOnTheHomeFolderOpenedAndInView) {
  // Far down a long list of folders, where the tree has to scroll to it.
  for (int I = 0; I < 60; ++I) std::filesystem::create_directories(Scratch / ("folder" + std::to_string(100 + I)));
  const std::string Home = Scratch / "zz-home";
  std::filesystem::create_directories(Home + "/Documents");
  std::filesystem::create_directories(Home + "/Games");
  CreateChooser(Home);
  TShellTreeView* Tree = frmChooseDir->TreeView;
  EXPECT_EQ(Tree->Root(), "/");
  EXPECT_FALSE(Tree->ShowRoot());
  ASSERT_EQ(Tree->SelectedPath(), Home);
  EXPECT_TRUE(Tree->currentItem()->isExpanded());
  EXPECT_EQ(Tree->currentItem()->childCount(), 2);

  frmChooseDir->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frmChooseDir));
  const QRect Item = Tree->visualItemRect(Tree->currentItem());
  EXPECT_FALSE(Item.isEmpty());
  EXPECT_TRUE(Tree->viewport()->rect().contains(Item)) << "the home folder is out of view";

  // Select at once asks first (the home folder itself); Yes takes it.
  AnswerNextModal<QMessageBox>([](QMessageBox* Box) { Box->button(QMessageBox::Yes)->click(); });
  frmChooseDir->btnOkClick(frmChooseDir->btnOk);
  EXPECT_EQ(frmInstall->TargetFolder, Home);
}

TEST_F(ChooserStart, ShownBeforeAnyQuestionTheTreeIsOpenOnTheHomeFolder) {
  // The tree is read when it is first needed; showing it is such a need,
  // even when nothing has asked for its selection yet.
  const std::string Home = Scratch / "home";
  std::filesystem::create_directories(Home + "/Games");
  CreateChooser(Home);
  frmChooseDir->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frmChooseDir));
  const QTreeWidgetItem* Current = frmChooseDir->TreeView->currentItem();
  ASSERT_NE(Current, nullptr) << "the tree is shown empty";
  EXPECT_EQ(Current->text(0), "home");
  EXPECT_TRUE(Current->isExpanded());
  EXPECT_EQ(Current->childCount(), 1);
}

TEST_F(ChooserStart, WithoutAUsableHomeTheRootStaysSelected) {
  const struct {
    const char* Fault;
    std::optional<std::string> Home;
  } Cases[] = {
      {"HOME unset", std::nullopt},
      {"HOME empty", ""},
      {"HOME a missing folder", Scratch / "gone"},
      {"HOME relative", "relative/home"},
  };
  for (const auto& C : Cases) {
    CreateChooser(C.Home);
    EXPECT_EQ(frmChooseDir->TreeView->SelectedPath(), "/") << C.Fault;
    delete frmChooseDir;
    frmChooseDir = nullptr;
  }
}

TEST_F(ChooserStart, SelectAsksBeforeTheRootOrAFolderTheUserCannotWrite) {
  const std::string Writable = Scratch / "writable";
  const std::string ReadOnly = Scratch / "read-only";
  std::filesystem::create_directories(Writable);
  std::filesystem::create_directories(ReadOnly);
  ::chmod(Writable.c_str(), 0777);
  ::chmod(ReadOnly.c_str(), 0555);
  const std::string Home = Scratch / "home";
  std::filesystem::create_directories(Home);
  ::chmod(Home.c_str(), 0777);
  CreateChooser(Home);
  const struct {
    const char* Fault;
    std::string Folder;
    bool Asks;
  } Cases[] = {
      {"the home folder itself, where the chooser opens, taken without a question", Home, true},
      {"the root of the file system taken without a question", "/", true},
      {"a folder the user cannot write taken without a question", ReadOnly, true},
      {"a writable folder questioned", Writable, false},
  };
  for (const auto& C : Cases) {
    for (const auto Answer : {QMessageBox::No, QMessageBox::Yes}) {
      ASSERT_TRUE(frmChooseDir->TreeView->SelectPath(C.Folder)) << C.Folder;
      frmInstall->TargetFolder = "earlier";
      frmChooseDir->SetModalResult(mrNone);
      bool Asked = false;
      std::string Question;
      if (C.Asks)
        AnswerNextModal<QMessageBox>(
            [&](QMessageBox* Box) {
              Question = Box->text().toStdString();
              Box->button(Answer)->click();
            },
            &Asked);
      {
        // Root may write anywhere; the check is made as a plain user.
        TPlainUser User;
        frmChooseDir->btnOkClick(frmChooseDir->btnOk);
      }
      EXPECT_EQ(Asked, C.Asks) << C.Fault;
      if (C.Asks) {
        EXPECT_NE(Question.find(C.Folder == "/" ? "root" : C.Folder), std::string::npos) << Question;
      }
      const bool GoesOn = !C.Asks || Answer == QMessageBox::Yes;
      EXPECT_EQ(frmChooseDir->ModalResult(), GoesOn ? mrOk : mrNone) << C.Fault;
      EXPECT_EQ(frmInstall->TargetFolder, GoesOn ? C.Folder : "earlier") << C.Fault;
      if (!C.Asks) break;
    }
  }
}

}  // namespace
