// The skinned window: size and shape from its picture, dragging by its
// surface.

#include "app/uSkinForm.h"
#include "controls/MyButton.h"
#include "controls/MyScroller.h"
#include "platform/Graphics.h"
#include "../controls/TestSupport.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A skinned window the way the installer's windows are made: the design in
// the constructor, the picture set before the construction ends.
class TTestSkinForm : public TSkinForm {
public:
  explicit TTestSkinForm(const QImage& Picture, bool WithControls = false) : TSkinForm(nullptr) {
    if (WithControls) {
      btnTest = new TMyButton(this);
      btnTest->SetName("btnTest");
      btnTest->SetBounds(150, 100, 106, 53);
      btnTest->SetBitmap(MakeButtonFace());
      ScrollingText = new TMyScroller(this);
      ScrollingText->SetName("ScrollingText");
      ScrollingText->SetBounds(8, 200, 298, 30);
      ScrollingText->SetTransparent(true);
    }
    imgBack->SetPicture(Picture);
    FinishCreate(nullptr);
  }
  TMyButton* btnTest = nullptr;
  TMyScroller* ScrollingText = nullptr;
};

TEST(SkinForm, CentredPlacementKeepsTheButtonsOnTheScreen) {
  const QRect Screen(0, 0, 1366, 768);
  const QRect Buttons(212, 25, 106, 172);  // the shipped skin's three buttons
  struct {
    const char* Fault;
    QSize Window;
    QRect Kept;
    QPoint At;
  } Cases[] = {
      {"a_small_window_not_centred", {320, 240}, Buttons, {523, 264}},
      {"a_huge_skin_puts_its_top_left_and_buttons_off_screen", {4096, 4096}, Buttons, {0, 0}},
      {"buttons_far_right_and_low_pushed_off_screen", {4096, 4096}, {3900, 3900, 106, 53}, {1366 - 4006, 768 - 3953}},
      {"buttons_spread_wider_than_the_screen_lose_their_top_left", {4096, 300}, {100, 10, 3000, 53}, {-100, 234}},
      {"a_narrow_tall_skin_centred_across_but_not_down", {300, 2000}, {10, 1000, 106, 53}, {533, 767 - 1052}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Fault);
    const QPoint At = CentredPosition(Screen, Case.Window, Case.Kept);
    EXPECT_EQ(At, Case.At);
    if (Case.Kept.width() <= Screen.width()) EXPECT_TRUE(Screen.contains(Case.Kept.translated(At)));
  }
}

TEST(SkinForm, AWindowLargerThanTheScreenShowsItsButtons) {
  TTestSkinForm Form(MakeSkinPicture(2000, 1500), true);
  Form.btnTest->SetBounds(1800, 1400, 106, 53);
  Form.Position = poDesktopCenter;
  Form.Show();
  const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_LT(Screen.width(), 2000);
  const QRect Button(Form.btnTest->mapToGlobal(QPoint(0, 0)), Form.btnTest->size());
  EXPECT_TRUE(Screen.contains(Button)) << Button.x() << "," << Button.y() << " on " << Screen.width() << "x"
                                       << Screen.height();
}

TEST(SkinForm, BaseDesign) {
  TTestSkinForm Form{QImage()};
  EXPECT_EQ(Form.Caption(), "SkinForm");
  EXPECT_TRUE(Form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(Form.imgBack->Name(), "imgBack");
  EXPECT_EQ(Form.font().family(), "MS Sans Serif");
  EXPECT_EQ(Form.font().pixelSize(), 11);
  EXPECT_EQ(Form.palette().color(QPalette::Window), clBtnFace);
  EXPECT_TRUE(Form.imgBack->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(SkinForm, TakesThePicturesSizeAndShape) {
  QImage Skin = MakeSkinPicture(320, 240);
  TTestSkinForm Form(Skin);
  EXPECT_EQ(Form.size(), QSize(320, 240));  // not the design's 434 x 348
  EXPECT_EQ(Form.imgBack->geometry(), QRect(0, 0, 320, 240));
  QImage Copy = Skin;
  EXPECT_TRUE(SameRegion(Form.mask(), TSkinForm::CreateShapeRegion(Copy)));
  EXPECT_FALSE(Form.mask().contains(QPoint(0, 0)));
  EXPECT_FALSE(Form.mask().contains(QPoint(160, 120)));  // the hole
  EXPECT_TRUE(Form.mask().contains(QPoint(100, 120)));
  EXPECT_EQ(Form.imgBack->Picture().format(), pf24bit);
}

TEST(SkinForm, ApplyShapeFollowsANewPicture) {
  TTestSkinForm Form(MakeSkinPicture(320, 240));
  Form.imgBack->SetPicture(PictureFromText({"MWW", "WWM"}));
  Form.ApplyShape();
  EXPECT_EQ(Form.size(), QSize(3, 2));
  EXPECT_TRUE(SameRegion(Form.mask(), RegionFromText({" ##", "## "})));
  Form.ApplyShape();  // again, from the same picture
  EXPECT_TRUE(SameRegion(Form.mask(), RegionFromText({" ##", "## "})));
}

TEST(SkinForm, AllKeyPictureShowsNothing) {
  TTestSkinForm Form(PictureFromText({"MMM", "MMM"}));
  EXPECT_EQ(Form.size(), QSize(3, 2));
  // Present, but covering no pixel of the window: an empty mask would mean
  // "no mask" and show the whole rectangle.
  EXPECT_FALSE(Form.mask().isEmpty());
  EXPECT_TRUE(Form.mask().intersected(QRect(0, 0, 3, 2)).isEmpty());
}

// No picture means the skin could not be loaded: a window sized and shaped
// after nothing would vanish, and with it every way to use or quit it.
TEST(SkinForm, WithoutAPictureTheWindowStaysAPlainRectangleOfItsDesignSize) {
  TTestSkinForm Form(QImage(), true);
  EXPECT_EQ(Form.size(), QSize(434, 348));
  EXPECT_TRUE(Form.mask().isEmpty());
  EXPECT_EQ(Form.imgBack->geometry(), QRect(0, 0, 434, 348));
}

TEST(SkinForm, ShapeBeyondTheWindowSystemBoundFallsBackToTheRectangle) {
  // Over the bound the X server drops the shape request and the window
  // vanishes; a plain rectangle keeps it usable.
  TTestSkinForm Form(MakeCheckerboard(320, 240));
  EXPECT_EQ(Form.size(), QSize(320, 240));
  EXPECT_LE(Form.mask().rectCount(), MaxShapeRects);
  EXPECT_TRUE(SameRegion(Form.mask(), QRegion(0, 0, 320, 240)));
}

TEST(SkinForm, SkinJustUnderTheBoundKeepsItsExactShape) {
  // 2 x 2 blocks: a quarter of the checkerboard's rectangles.
  QImage Blocks(320, 240, QImage::Format_RGB32);
  for (int Y = 0; Y < 240; ++Y)
    for (int X = 0; X < 320; ++X)
      Blocks.setPixel(X, Y, (X / 2 + Y / 2) % 2 ? qRgb(30, 60, 90) : qRgb(255, 0, 255));
  QImage Copy = Blocks;
  const QRegion Shape = TSkinForm::CreateShapeRegion(Copy);
  ASSERT_LE(Shape.rectCount(), MaxShapeRects);
  TTestSkinForm Form(Blocks);
  EXPECT_TRUE(SameRegion(Form.mask(), Shape));
}

class SkinFormDrag : public ::testing::Test {
protected:
  void SetUp() override {
    Form = std::make_unique<TTestSkinForm>(MakeSkinPicture(320, 240), true);
    Form->move(100, 100);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Window = Form->windowHandle();
    Start = Form->pos();
  }
  void TearDown() override {
    // Leave no button held for the next test.
    QTest::mouseRelease(Window, Qt::LeftButton, {}, QPoint(60, 120));
  }
  // Presses at From, moves the pointer by Delta in steps (window
  // coordinates are taken before each step: the window moves under the
  // pointer) and releases.
  void Drag(Qt::MouseButton Button, QPoint From, QPoint Delta) {
    const QPoint Global = Form->mapToGlobal(From);
    QTest::mousePress(Window, Button, {}, From);
    for (int Step = 1; Step <= 4; ++Step)
      QTest::mouseMove(Window, Form->mapFromGlobal(Global + Delta * Step / 4));
    QTest::mouseRelease(Window, Button, {}, Form->mapFromGlobal(Global + Delta));
  }

  std::unique_ptr<TTestSkinForm> Form;
  QWindow* Window = nullptr;
  QPoint Start;
};

TEST_F(SkinFormDrag, PressesReachTheRightWidgets) {
  // The picture and the scrolling text are the window's surface; the
  // button's cut-away corners are too.
  EXPECT_EQ(Form->childAt(60, 120), nullptr);
  EXPECT_EQ(Form->childAt(50, 215), nullptr);
  EXPECT_EQ(Form->childAt(200, 126), Form->btnTest);
  EXPECT_EQ(Form->childAt(150, 100), nullptr);  // button's top-left corner: magenta
}

TEST_F(SkinFormDrag, LeftDragOnThePictureMovesTheWindow) {
  Drag(Qt::LeftButton, QPoint(60, 120), QPoint(40, 25));
  EXPECT_EQ(Form->pos(), Start + QPoint(40, 25));
}

TEST_F(SkinFormDrag, LeftDragOnTheScrollingTextMovesTheWindow) {
  Drag(Qt::LeftButton, QPoint(50, 215), QPoint(-30, 10));
  EXPECT_EQ(Form->pos(), Start + QPoint(-30, 10));
}

TEST_F(SkinFormDrag, LeftDragThroughAButtonsCutAwayCornerMovesTheWindow) {
  Drag(Qt::LeftButton, QPoint(150, 100), QPoint(20, 20));
  EXPECT_EQ(Form->pos(), Start + QPoint(20, 20));
}

TEST_F(SkinFormDrag, WhatIsNotADrag) {
  struct {
    const char* Name;
    Qt::MouseButton Button;
    QPoint From;
    QPoint Delta;
  } Cases[] = {
      {"press_and_release_in_place", Qt::LeftButton, QPoint(60, 120), QPoint(0, 0)},
      {"move_under_the_drag_distance", Qt::LeftButton, QPoint(60, 120),
       QPoint(QApplication::startDragDistance() - 1, 0)},
      {"right_button", Qt::RightButton, QPoint(60, 120), QPoint(40, 40)},
      {"press_on_the_button", Qt::LeftButton, QPoint(200, 126), QPoint(40, 40)},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Drag(Case.Button, Case.From, Case.Delta);
    EXPECT_EQ(Form->pos(), Start);
    EXPECT_EQ(Form->btnTest->pos(), QPoint(150, 100));
  }
}

TEST_F(SkinFormDrag, MovingWithoutAHeldButtonDoesNothing) {
  QTest::mouseMove(Window, QPoint(60, 120));
  QTest::mouseMove(Window, QPoint(120, 160));
  EXPECT_EQ(Form->pos(), Start);
}

}  // namespace
