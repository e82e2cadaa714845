// Every window of the installer used without a mouse: Tab and Shift+Tab go
// round its controls, Enter and Space press the focused button, Escape is
// Cancel or Close. Keys go in through the window system, so they reach the
// focused control and rise to the window from there, as a user's do.

#include "InstallerDesign.h"
#include "ModalAnswer.h"
#include "TestUtils.h"
#include "app/uCredits.h"
#include "app/uMain.h"
#include "app/uNFOViewer.h"
#include "controls/MyButton.h"
#include "app/uChooseDir.h"
#include "app/uInstall.h"
#include "platform/ShellCtrls.h"
#include "platform/StdCtrls.h"
#include "tools/writers/rar4_writer.h"

#include <QApplication>
#include <QAccessible>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const char* const kSupportFiles[] = {"bass.dll",   "MainBack.JPG", "UnRAR.dll",
                                     "Freaky1.xm", "UNACEV2.DLL",  "installer.ini"};

void Key(QWidget* Window, Qt::Key K, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QTest::keyClick(Window->windowHandle(), K, Modifiers);
}

// The name of the control that has the window's focus (the window's own
// when no control has it).
std::string FocusOf(QWidget* Window) {
  auto* Focused = dynamic_cast<TComponent*>(Window->focusWidget());
  return Focused ? Focused->Name() : "(none)";
}

// The window has the keyboard. (Qt's active widget window lags behind on
// a modal window shown a second time; the focus window does not.)
bool WaitActive(QWidget* Window) {
  return QTest::qWaitFor([Window] { return QGuiApplication::focusWindow() == Window->windowHandle(); }, 5000);
}

// Runs Keys inside Form's modal showing, once the form is active; returns
// the showing's result. A showing the keys do not end is closed, so the
// test fails instead of hanging.
TModalResult ShowModalWithKeys(TForm* Form, const std::function<void()>& Keys) {
  QTimer::singleShot(0, Form, [Form, Keys] {
    EXPECT_TRUE(WaitActive(Form)) << Form->Name();
    Keys();
    if (Form->isVisible() && QApplication::activeModalWidget() == Form)
      QTimer::singleShot(2000, Form, [Form] {
        if (Form->isVisible()) Form->SetModalResult(mrAbort);
      });
  });
  return Form->ShowModal();
}

// The installer's five windows from the shipped support files, with the
// user's home folder a scratch folder of its own.
struct Keyboard : ::testing::Test {
  TScratchDir Runtime;
  TScratchDir Home;
  std::string HomeFolder;
  std::string Support;
  std::string OldHome = std::getenv("HOME") ? std::getenv("HOME") : "";

  void SetUp() override {
    ::chmod(Runtime.Path.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", Runtime.Path.c_str(), 1);
    HomeFolder = Home.Path.substr(0, Home.Path.size() - 1);
    ::setenv("HOME", HomeFolder.c_str(), 1);
    Application().SetTitle("Maltrev's Installer");
    std::vector<std::pair<std::string, std::string>> Files;
    for (const char* Name : kSupportFiles) Files.push_back(BuiltSupportFile(Name));
    TDesignData D = InstallerDesign(Files);
    const auto Boxes = MessagesDuring([&] {
      frmMain = new TfrmMain(nullptr, &D);
      frmChooseDir = new TfrmChooseDir(nullptr);
      frmNFOViewer = new TfrmNFOViewer(nullptr);
      frmCredits = new TfrmCredits(nullptr);
      frmInstall = new TfrmInstall(nullptr);
    });
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    Support = frmMain->SupportDir;
  }
  void TearDown() override {
    DeleteInstallerWindows();
    ::setenv("HOME", OldHome.c_str(), 1);
  }
};

// A screen reader and the window manager know each window by the
// application title (the design's captions are inner names, or none), and
// each control by a name it can say.
TEST_F(Keyboard, EveryWindowAndControlHasANameAScreenReaderCanSay) {
  frmInstall->TargetFolder = HomeFolder;
  for (TForm* Window : {static_cast<TForm*>(frmMain), static_cast<TForm*>(frmChooseDir),
                        static_cast<TForm*>(frmNFOViewer), static_cast<TForm*>(frmCredits),
                        static_cast<TForm*>(frmInstall)}) {
    Window->show();
    EXPECT_EQ(Window->windowTitle().toStdString(), "Maltrev's Installer") << Window->Name();
    QAccessibleInterface* Face = QAccessible::queryAccessibleInterface(Window);
    ASSERT_NE(Face, nullptr);
    EXPECT_EQ(Face->text(QAccessible::Name).toStdString(), "Maltrev's Installer") << Window->Name();
    // Every control below it, as deep as the tree's first level.
    std::vector<QAccessibleInterface*> Pending{Face};
    while (!Pending.empty()) {
      QAccessibleInterface* Node = Pending.back();
      Pending.pop_back();
      for (int I = 0; I < Node->childCount(); ++I) {
        QAccessibleInterface* Child = Node->child(I);
        if (!Child || Child->state().invisible) continue;
        const QObject* Object = Child->object();
        EXPECT_FALSE(Child->text(QAccessible::Name).trimmed().isEmpty())
            << Window->Name() << ": " << (Object ? Object->metaObject()->className() : "an item") << " "
            << (Object ? Object->objectName().toStdString() : "") << " (role " << Child->role() << ") has no name";
        // A tree's and a memo's inner parts (items, scroll bars) are theirs.
        if (Child->role() != QAccessible::Tree && Child->role() != QAccessible::EditableText)
          Pending.push_back(Child);
      }
    }
    Window->hide();
  }
  // The folder tree's one column has a name, not a number.
  EXPECT_EQ(frmChooseDir->TreeView->headerItem()->text(0).toStdString(), "Folder");
}

// Forward from where the window starts, round once; Shift+Tab goes the
// same way back.
TEST_F(Keyboard, TabGoesRoundEveryWindowInPlaceOrderAndShiftTabBack) {
  const struct {
    const char* Fault;
    TForm* Window;
    std::vector<std::string> Round;
  } Cases[] = {
      {"main window buttons out of place order", frmMain, {"btnInstall", "btnNFO", "btnExit"}},
      {"chooser's tree or buttons skipped or out of order", frmChooseDir,
       {"btnOk", "btnCreateDir", "btnCancel", "TreeView"}},
      {"installation window buttons out of order", frmInstall, {"btnStart", "btnCancel"}},
      {"NFO viewer's Close unreachable from the memo", frmNFOViewer, {"btnClose", "NFOMemo"}},
      {"credits' Exit loses the focus", frmCredits, {"btnClose"}},
  };
  for (const auto& C : Cases) {
    C.Window->Show();
    ASSERT_TRUE(WaitActive(C.Window)) << C.Fault;
    std::vector<std::string> Forward, Back;
    for (size_t I = 0; I < C.Round.size(); ++I) {
      Key(C.Window, Qt::Key_Tab);
      Forward.push_back(FocusOf(C.Window));
    }
    EXPECT_EQ(Forward, C.Round) << C.Fault;
    for (size_t I = 0; I < C.Round.size(); ++I) {
      Back.push_back(FocusOf(C.Window));
      Key(C.Window, Qt::Key_Backtab, Qt::ShiftModifier);
    }
    EXPECT_EQ(std::vector<std::string>(Back.rbegin(), Back.rend()), C.Round) << C.Fault;
    C.Window->hide();
  }
}

// A skinned window shows no focus mark, and Enter presses nothing, until
// the keyboard is used.
TEST_F(Keyboard, NoButtonHasTheFocusBeforeTab) {
  for (TForm* Window : std::initializer_list<TForm*>{frmMain, frmChooseDir, frmInstall}) {
    Window->Show();
    ASSERT_TRUE(WaitActive(Window));
    EXPECT_EQ(dynamic_cast<TMyButton*>(QApplication::focusWidget()), nullptr) << Window->Name();
    Window->hide();
  }
  int Clicks = 0;
  frmMain->btnInstall->OnClick = [&](TComponent*) { ++Clicks; };
  frmMain->Show();
  ASSERT_TRUE(WaitActive(frmMain));
  Key(frmMain, Qt::Key_Return);
  Key(frmMain, Qt::Key_Space);
  EXPECT_EQ(Clicks, 0);
  Key(frmMain, Qt::Key_Tab);
  Key(frmMain, Qt::Key_Return);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(Keyboard, ChooserKeys) {
  frmMain->Show();
  const struct {
    const char* Fault;
    std::function<void()> Keys;
    TModalResult Result;
  } Cases[] = {
      {"Escape is not Cancel", [] { Key(frmChooseDir, Qt::Key_Escape); }, mrCancel},
      {"Escape in the tree is kept by the tree",
       [] {
         ASSERT_EQ(FocusOf(frmChooseDir), "TreeView");
         Key(frmChooseDir, Qt::Key_Escape);
       },
       mrCancel},
      {"Enter does not press Select",
       [] {
         Key(frmChooseDir, Qt::Key_Tab);
         ASSERT_EQ(FocusOf(frmChooseDir), "btnOk");
         Key(frmChooseDir, Qt::Key_Return);
       },
       mrOk},
      {"Space does not press Select",
       [] {
         Key(frmChooseDir, Qt::Key_Tab);
         Key(frmChooseDir, Qt::Key_Space);
       },
       mrOk},
      {"Enter on Cancel selects",
       [] {
         Key(frmChooseDir, Qt::Key_Backtab, Qt::ShiftModifier);
         ASSERT_EQ(FocusOf(frmChooseDir), "btnCancel");
         Key(frmChooseDir, Qt::Key_Return);
       },
       mrCancel},
      {"Escape presses a disabled Cancel",
       [] {
         frmChooseDir->btnCancel->setEnabled(false);
         Key(frmChooseDir, Qt::Key_Escape);
         EXPECT_TRUE(frmChooseDir->isVisible()) << "Escape pressed the disabled Cancel";
         frmChooseDir->btnCancel->setEnabled(true);
         Key(frmChooseDir, Qt::Key_Escape);
       },
       mrCancel},
  };
  // A folder of its own, not the home folder itself, which Select asks about.
  const std::string Games = HomeFolder + "/Games";
  std::filesystem::create_directories(Games);
  ASSERT_TRUE(frmChooseDir->TreeView->SelectPath(Games));
  for (const auto& C : Cases) {
    frmInstall->TargetFolder = "earlier";
    // Each row starts as the first showing does: in the tree.
    auto FromTheWindow = [&] {
      frmChooseDir->TreeView->setFocus(Qt::OtherFocusReason);
      C.Keys();
    };
    EXPECT_EQ(ShowModalWithKeys(frmChooseDir, FromTheWindow), C.Result) << C.Fault;
    EXPECT_EQ(frmInstall->TargetFolder, C.Result == mrOk ? Games : "earlier") << C.Fault;
  }
}

// Escape is the installation window's Cancel: when idle it closes the
// window, during a run it stops the run as Cancel does and the window
// closes once the run has returned.
TEST_F(Keyboard, EscapeIsTheInstallationWindowsCancel) {
  rar4::Options O;
  O.volumeSize = 40000;
  rar4::write(Support + "Demo Release",
              {rar4::Entry::file("readme.txt", "read me"), rar4::Entry::generated("data.bin", 200000)}, O);
  frmMain->Show();
  frmInstall->TargetFolder = HomeFolder;
  EXPECT_EQ(ShowModalWithKeys(frmInstall, [] { Key(frmInstall, Qt::Key_Escape); }), mrCancel);
  EXPECT_TRUE(AceStopRequested);
  // Like Cancel, that left the stop request set: the next run only clears
  // it, silently.
  EXPECT_TRUE(MessagesDuring([] { frmInstall->btnStartClick(frmInstall->btnStart); }).empty());
  ASSERT_FALSE(std::filesystem::exists(HomeFolder + "/readme.txt"));

  bool Pressed = false;
  frmInstall->dRar->OnExtracting = [&](TComponent*, TRARHeaderData) {
    if (!Pressed) {
      Pressed = true;
      QTimer::singleShot(0, [] { Key(frmInstall, Qt::Key_Escape); });
    }
  };
  TModalResult Result = mrNone;
  const auto Boxes = MessagesDuring([&] {
    Result = ShowModalWithKeys(frmInstall, [] {
      Key(frmInstall, Qt::Key_Tab);
      ASSERT_EQ(FocusOf(frmInstall), "btnStart");
      Key(frmInstall, Qt::Key_Return);
    });
  });
  EXPECT_TRUE(Pressed);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_EQ(Result, mrCancel);
  EXPECT_FALSE(frmInstall->Running());
  EXPECT_FALSE(std::filesystem::exists(HomeFolder + "/data.bin"));
  // Not among the files the installer wrote, so not among those it removes.
  for (const auto& Entry : std::filesystem::directory_iterator(Support))
    if (Entry.path().filename().string().rfind("Demo Release", 0) == 0) std::filesystem::remove(Entry.path());
}

TEST_F(Keyboard, CreditsEndByEscapeOrEnterOnExit) {
  const struct {
    const char* Fault;
    Qt::Key K;
  } Cases[] = {{"Escape does not close the credits", Qt::Key_Escape},
               {"Enter does not press Exit", Qt::Key_Return},
               {"Space does not press Exit", Qt::Key_Space}};
  for (const auto& C : Cases) {
    EXPECT_EQ(ShowModalWithKeys(frmCredits,
                                [&] {
                                  ASSERT_EQ(FocusOf(frmCredits), "btnClose");
                                  Key(frmCredits, C.K);
                                }),
              mrOk)
        << C.Fault;
  }
}

TEST_F(Keyboard, NFOViewerClosesByEscapeOrItsButton) {
  frmMain->Show();
  const struct {
    const char* Fault;
    std::vector<Qt::Key> Keys;
  } Cases[] = {
      {"Escape in the memo does not close", {Qt::Key_Escape}},
      {"Enter does not press Close", {Qt::Key_Tab, Qt::Key_Return}},
      {"Space does not press Close", {Qt::Key_Tab, Qt::Key_Space}},
  };
  for (const auto& C : Cases) {
    frmMain->btnNFOClick(frmMain);
    ASSERT_TRUE(WaitActive(frmNFOViewer)) << C.Fault;
    frmNFOViewer->NFOMemo->setFocus(Qt::OtherFocusReason);  // as at the first showing
    for (Qt::Key K : C.Keys) Key(frmNFOViewer, K);
    EXPECT_FALSE(frmNFOViewer->isVisible()) << C.Fault;
    frmNFOViewer->hide();
  }
}

// From the main window to the chooser and back without the mouse.
TEST_F(Keyboard, InstallByEnterOpensTheChooserAndEscapeComesBack) {
  frmMain->Show();
  ASSERT_TRUE(WaitActive(frmMain));
  // Escape once the chooser has the keyboard; a chooser that never gets it
  // is ended, so the test fails instead of hanging.
  bool ChooserShown = false;
  QTimer Poll;
  int Polls = 0;
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    if (QGuiApplication::focusWindow() == frmChooseDir->windowHandle() && frmChooseDir->isVisible()) {
      Poll.stop();
      ChooserShown = true;
      Key(frmChooseDir, Qt::Key_Escape);
    } else if (++Polls > 500) {
      Poll.stop();
      frmChooseDir->SetModalResult(mrAbort);
    }
  });
  Poll.start(10);
  Key(frmMain, Qt::Key_Tab);
  ASSERT_EQ(FocusOf(frmMain), "btnInstall");
  Key(frmMain, Qt::Key_Return);
  EXPECT_TRUE(ChooserShown);
  EXPECT_FALSE(frmChooseDir->isVisible());
  EXPECT_FALSE(frmInstall->isVisible());
  EXPECT_EQ(FocusOf(frmMain), "btnInstall") << "the focus did not come back to Install";
}

}  // namespace
