// The NFO viewer and the credits window, with the main window created the
// way the installer creates it.

#include "InstallerDesign.h"
#include "ModalAnswer.h"
#include "TestUtils.h"
#include "app/uCredits.h"
#include "app/uMain.h"
#include "app/uNFOViewer.h"
#include "controls/Plasma.h"
#include "platform/Application.h"
#include "platform/StdCtrls.h"

#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const char kNotFound[] = "NFO File wasn't found!";
const char* const kSupportFiles[] = {"bass.dll",   "MainBack.JPG", "UnRAR.dll",
                                     "Freaky1.xm", "UNACEV2.DLL",  "installer.ini"};

// Qt counts a tool window active while its parent is; this waits for the
// window itself.
bool WaitActive(QWidget* Window) {
  return QTest::qWaitFor([Window] { return QApplication::activeWindow() == Window; }, 5000);
}

// The main window from the shipped support files (installer.ini names
// release.nfo), and the two windows under test.
struct Windows : ::testing::Test {
  TScratchDir Runtime;
  std::string NFO;
  void SetUp() override {
    ::chmod(Runtime.Path.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", Runtime.Path.c_str(), 1);
    Application().SetTitle("Maltrev's Installer");
    std::vector<std::pair<std::string, std::string>> Files;
    for (const char* Name : kSupportFiles) Files.push_back(BuiltSupportFile(Name));
    TDesignData D = InstallerDesign(Files);
    MessagesDuring([&] {
      frmMain = new TfrmMain(nullptr, &D);
      frmNFOViewer = new TfrmNFOViewer(nullptr);
      frmCredits = new TfrmCredits(nullptr);
    });
    NFO = frmMain->SupportDir + "release.nfo";
  }
  void TearDown() override {
    // Not one of the files the installer wrote, so not one it removes.
    std::filesystem::remove(NFO);
    DeleteInstallerWindows();
  }

  std::vector<std::string> MemoLines() const {
    std::vector<std::string> Lines;
    for (int I = 0; I < frmNFOViewer->NFOMemo->LineCount(); ++I) Lines.push_back(frmNFOViewer->NFOMemo->Line(I));
    return Lines;
  }
  // Away to the main window and back, as the user switches windows.
  void SwitchAwayAndBack() {
    frmMain->activateWindow();
    ASSERT_TRUE(WaitActive(frmMain));
    frmNFOViewer->activateWindow();
    ASSERT_TRUE(WaitActive(frmNFOViewer));
  }
};

using Lines = std::vector<std::string>;

TEST_F(Windows, NFOViewerReloadsAtEveryActivationInsteadOfAppending) {
  WriteAll(NFO, "first line\r\nsecond line\r\n");
  frmMain->Show();
  ASSERT_TRUE(WaitActive(frmMain));
  frmMain->btnNFOClick(frmMain);
  ASSERT_TRUE(WaitActive(frmNFOViewer));
  EXPECT_EQ(MemoLines(), (Lines{"first line", "second line"}));
  EXPECT_FALSE(frmNFOViewer->isModal());
  EXPECT_TRUE(frmMain->isEnabled());

  WriteAll(NFO, "changed\n");
  SwitchAwayAndBack();
  EXPECT_EQ(MemoLines(), (Lines{"changed"}));
  SwitchAwayAndBack();
  EXPECT_EQ(MemoLines(), (Lines{"changed"}));

  // NFO again, with the viewer open behind the main window: the same
  // window comes to the front.
  frmMain->activateWindow();
  ASSERT_TRUE(WaitActive(frmMain));
  frmMain->btnNFOClick(frmMain);
  ASSERT_TRUE(WaitActive(frmNFOViewer));
  EXPECT_EQ(MemoLines(), (Lines{"changed"}));

  // Close hides it; NFO shows it again.
  QTest::mouseClick(frmNFOViewer->btnClose, Qt::LeftButton);
  EXPECT_FALSE(frmNFOViewer->isVisible());
  frmMain->btnNFOClick(frmMain);
  EXPECT_TRUE(frmNFOViewer->isVisible());
}

TEST_F(Windows, NFOViewerAddsTheNotFoundLineAtEveryActivationAndFindsAFileThatAppears) {
  frmMain->Show();
  frmMain->btnNFOClick(frmMain);
  ASSERT_TRUE(WaitActive(frmNFOViewer));
  EXPECT_EQ(MemoLines(), (Lines{kNotFound}));
  SwitchAwayAndBack();
  SwitchAwayAndBack();
  EXPECT_EQ(MemoLines(), (Lines{kNotFound, kNotFound, kNotFound}));

  // Put there while the viewer is hidden: shown at the next activation.
  frmNFOViewer->Close();
  WriteAll(NFO, "here now");
  frmMain->btnNFOClick(frmMain);
  ASSERT_TRUE(WaitActive(frmNFOViewer));
  EXPECT_EQ(MemoLines(), (Lines{"here now"}));

  // Gone again: the line goes after what the memo holds.
  std::filesystem::remove(NFO);
  SwitchAwayAndBack();
  EXPECT_EQ(MemoLines(), (Lines{"here now", kNotFound}));
}

TEST_F(Windows, NFOViewerCountsAFolderAsMissingAndReportsAFileItCannotRead) {
  std::filesystem::create_directory(NFO);
  frmNFOViewer->FormActivate(frmNFOViewer);
  EXPECT_EQ(MemoLines(), (Lines{kNotFound}));
  std::filesystem::remove(NFO);

  // A pipe in the file's place would block a plain open() for ever.
  ASSERT_EQ(::mkfifo(NFO.c_str(), 0600), 0);
  const auto Boxes = MessagesDuring([] { Application().Invoke([] { frmNFOViewer->FormActivate(frmNFOViewer); }); });
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "The NFO file \"release.nfo\" cannot be read: it is not a plain file. Put a readable copy in "
                      "its place and press NFO again.");
  EXPECT_EQ(MemoLines(), (Lines{kNotFound}));
}

TEST_F(Windows, NFOViewerShowsDosTextAsItsGlyphs) {
  // Box drawing, blocks, the control range's glyphs, CP437 letters; line
  // breaks of each kind; a tab stays a tab.
  WriteAll(NFO, std::string("\xC9\xCD\xCD\xBB\r\n"
                            "\xBA\xDB\xB2\xB1\xB0\xBA\r\n"
                            "\xC8\xCD\xCD\xBC\n"
                            "\x01\x02\x03\x0E\x1B\x7F\r"
                            "\x82\xE1\xF8\x9C\tx\r\n"
                            "\x00!", 36));
  frmNFOViewer->FormActivate(frmNFOViewer);
  EXPECT_EQ(MemoLines(), (Lines{"╔══╗", "║█▓▒░║", "╚══╝", "☺☻♥♫←⌂", "éß°£\tx", " !"}));
  // Every glyph at the same width, so that the art lines up.
  const QFontInfo Font(frmNFOViewer->NFOMemo->font());
  EXPECT_TRUE(Font.fixedPitch()) << Font.family().toStdString();
  const QFontMetrics M(frmNFOViewer->NFOMemo->font());
  for (const char* Glyph : {"═", "█", "░", "☺", "A", " "})
    EXPECT_EQ(M.horizontalAdvance(QString::fromUtf8(Glyph)), M.horizontalAdvance('A')) << Glyph;
  for (const char32_t Glyph : {U'╔', U'█', U'▓', U'☺', U'⌂'}) EXPECT_TRUE(M.inFontUcs4(Glyph)) << int(Glyph);
}

TEST_F(Windows, NFOViewerDecodesByTheFilesOwnMarks) {
  const std::string Sauce = std::string("SAUCE00") + "Title of the art" + std::string(20, '\0');
  struct {
    const char* Fault;
    std::string Bytes;
    Lines Shown;
  } Cases[] = {
      {"utf8_with_its_mark_shown_as_cp437", "\xEF\xBB\xBF\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 na\xC3\xAFve\r\nline 2\r\n",
       {"╔═╗ naïve", "line 2"}},
      {"text_after_the_dos_end_mark_shown", "art\r\nend\r\n\x1A" + Sauce, {"art", "end"}},
      {"utf8_text_after_the_dos_end_mark_shown", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\x1A" + Sauce, {"été"}},
      {"a_cp437_file_that_starts_like_the_mark_taken_for_utf8", "\xEF\xBB!\r\n", {"∩╗!"}},
      {"a_mark_not_at_the_start_taken_for_utf8", "x\xEF\xBB\xBF", {"x∩╗┐"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Fault);
    WriteAll(NFO, Case.Bytes);
    frmNFOViewer->FormActivate(frmNFOViewer);
    EXPECT_EQ(MemoLines(), Case.Shown);
  }
  // A huge file whose text ends early is shown whole, with no note.
  WriteAll(NFO, "short\x1A" + std::string(TfrmNFOViewer::MaxShownBytes + 10, 'x'));
  frmNFOViewer->FormActivate(frmNFOViewer);
  EXPECT_EQ(MemoLines(), (Lines{"short"}));
}

TEST_F(Windows, NFOViewerShowsOnlyTheBeginningOfAHugeFile) {
  const std::string Line(79, 'x');
  std::string Bytes;
  while (Bytes.size() <= TfrmNFOViewer::MaxShownBytes) Bytes += Line + "\r\n";
  WriteAll(NFO, Bytes);
  frmNFOViewer->FormActivate(frmNFOViewer);
  const std::string Text = frmNFOViewer->NFOMemo->Text();
  EXPECT_LT(Text.size(), TfrmNFOViewer::MaxShownBytes + 200);
  EXPECT_EQ(Text.substr(0, 160), Line + "\n" + Line + "\n");
  EXPECT_TRUE(Text.ends_with("\n[The NFO file is larger than 1 MiB; only its beginning is shown.]")) << Text.substr(Text.size() - 100);
}

TEST_F(Windows, CreditsShowTheUnscrambledLinesOncePerShowingOverTheRunningPlasma) {
  // The design: a tool window above all others, centred, the plasma under
  // the panel and the button, without the palette.
  EXPECT_TRUE(frmCredits->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(frmCredits->windowType(), Qt::Tool);
  EXPECT_EQ(frmCredits->size(), QSize(396, 292));
  EXPECT_EQ(frmCredits->Plasma1->geometry(), QRect(0, 0, 396, 292));
  EXPECT_FALSE(frmCredits->Plasma1->Palette);
  EXPECT_FALSE(frmCredits->Plasma1->Active());
  const auto& Children = frmCredits->children();
  EXPECT_LT(Children.indexOf(frmCredits->Plasma1), Children.indexOf(frmCredits->Panel1));
  EXPECT_LT(Children.indexOf(frmCredits->Plasma1), Children.indexOf(frmCredits->btnClose));
  EXPECT_EQ(frmCredits->lblCode->Caption(), "Dpef;!uif!jotubmmfs!ufbn");  // stored scrambled

  const Lines Credits = {"Credits:", "Code: the installer team", "Gfx: the plasma itself", "Music: a tracker loop"};
  auto Shown = [] {
    return Lines{frmCredits->Label1->Caption(), frmCredits->lblCode->Caption(), frmCredits->lblGfx->Caption(),
                 frmCredits->lblMusic->Caption()};
  };
  frmMain->Show();
  ASSERT_TRUE(WaitActive(frmMain));
  for (const bool ByButton : {true, false}) {
    SCOPED_TRACE(ByButton ? "closed by Exit" : "closed by the close box");
    // The installer shows it once; each case gets a window of its own.
    delete frmCredits;
    frmCredits = new TfrmCredits(nullptr);
    Lines Seen, SeenAgain;
    bool Running = false;
    QPoint Centre;
    QTimer::singleShot(0, [&] {
      if (!WaitActive(frmCredits)) return frmCredits->Close();
      Seen = Shown();
      Running = frmCredits->Plasma1->Active() && QTest::qWaitFor([] { return frmCredits->Plasma1->Phase1() >= 2; });
      Centre = frmCredits->geometry().center();
      // Activated again in the same showing (back from a box): still right.
      frmCredits->FormActivate(frmCredits);
      SeenAgain = Shown();
      if (ByButton)
        QTest::mouseClick(frmCredits->btnClose, Qt::LeftButton);
      else
        frmCredits->Close();
    });
    const TModalResult Result = frmCredits->ShowModal();
    EXPECT_EQ(Result, ByButton ? mrOk : mrCancel);
    EXPECT_EQ(Seen, Credits);
    EXPECT_EQ(SeenAgain, Credits);
    EXPECT_TRUE(Running);
    EXPECT_LE((Centre - QGuiApplication::primaryScreen()->availableGeometry().center()).manhattanLength(), 8);
  }
}

}  // namespace
