// The bitmap button: size and shape from its face, the pressed look, the
// click, the drawing and the face's trip through the design data.

#include "controls/MyButton.h"
#include "platform/DesignData.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Drives a TMyButton on a small form with mouse and key input, the accessibility interface and
// design data, and checks its size, mask, position and clicks. The fixture makes the form and one
// named button, which has no face until a case gives it one; cases that send input show the form
// first, because the events go through its window. The pressed look is a move of one pixel right
// and down, so cases note the position at the start and expect it back at the end. Mouse and key
// rows each run through one parameterised test.
class THost : public TForm {
public:
  THost() : TForm(nullptr) {
    SetName("frmHost");
    resize(320, 200);
  }
};

class MyButton : public ::testing::Test {
protected:
  void SetUp() override {
    Host = std::make_unique<THost>();
    // The button is a child of the form, which deletes it, so the plain pointer is good for as
    // long as Host lives.
    Button = new TMyButton(Host.get());
    // Design data finds the button by this name; the cases that read or write a design look it up
    // as "btnInstall".
    Button->SetName("btnInstall");
    Button->SetBounds(100, 60, 100, 100);
  }
  void Show() {
    Host->show();
    // Input goes to the native window, so a case must not go on until that window is really on the
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Host.get()));
  }
  // Focus is only ever in the active window.
  void ShowActive() {
    Show();
    Host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Host.get()));
  }
  // Worked out anew on each call, so it follows a pressed button: (152, 86) for the 106 x 53 face
  // at (100, 60), and (153, 87) while it is down.
  QPoint Centre() const { return Button->geometry().center(); }

  std::unique_ptr<THost> Host;
  TMyButton* Button = nullptr;
};

TEST_F(MyButton, CreatedState) {
  // Being a local, it is destroyed before the form and takes itself off the form's list of
  // children, so it is not deleted twice.
  TMyButton Fresh(Host.get());
  EXPECT_EQ(Fresh.size(), QSize(100, 100));
  EXPECT_EQ(Fresh.parentWidget(), Host.get());
  EXPECT_TRUE(Fresh.mask().isEmpty());
  EXPECT_TRUE(Fresh.Bitmap().isNull());
  EXPECT_EQ(Fresh.HighlightColor(), clBlack);
  EXPECT_EQ(Fresh.TextColor(), clBlack);
  EXPECT_EQ(Fresh.Caption(), "");
}

TEST_F(MyButton, FaceGivesSizeAndShape) {
  QImage Face = MakeButtonFace();
  Button->SetBitmap(Face);
  EXPECT_EQ(Button->geometry(), QRect(100, 60, 106, 53));
  EXPECT_EQ(Button->Bitmap().format(), pf24bit);
  // The expected shape is made from a copy, so Face stays as it was whatever is done to the
  // argument.
  QImage Copy = Face;
  EXPECT_TRUE(SameRegion(Button->mask(), TMyButton::CreateShapeRegion(Copy)));
  // The three top and bottom rows and the rounded corners are cut away.
  EXPECT_TRUE(Button->mask().intersected(QRect(0, 0, 106, 3)).isEmpty());
  EXPECT_TRUE(Button->mask().intersected(QRect(0, 50, 106, 3)).isEmpty());
  // Rows 3 to 49 are left, so (0, 3) and (105, 49) are opposite corners of the remaining area, and
  // both are rounded off. Half-way down the left edge, (0, 26) still belongs to the button.
  EXPECT_FALSE(Button->mask().contains(QPoint(0, 3)));
  EXPECT_FALSE(Button->mask().contains(QPoint(105, 49)));
  EXPECT_TRUE(Button->mask().contains(QPoint(53, 26)));
  EXPECT_TRUE(Button->mask().contains(QPoint(0, 26)));
}

TEST_F(MyButton, EmptyFaceKeepsSizeAndShape) {
  Button->SetBitmap(MakeButtonFace());
  const QRegion Shape = Button->mask();
  // A null picture neither brings back the 100 x 100 size nor drops the mask of the face before
  // it.
  Button->SetBitmap(QImage());
  EXPECT_EQ(Button->geometry(), QRect(100, 60, 106, 53));
  EXPECT_TRUE(SameRegion(Button->mask(), Shape));
}

TEST_F(MyButton, PressesGoWhereTheFaceIs) {
  // M is the key colour in these small pictures. The last row matters because Qt takes an empty
  // mask to mean no mask: a button that just set the empty shape would take presses over its whole
  // rectangle.
  struct {
    const char* Name;
    std::vector<std::string> Face;
    QPoint At;  // in the button
    bool Hits;
  } Cases[] = {
      {"opaque_pixel", {"MWW", "WWW", "WWW"}, {1, 1}, true},
      {"cut_away_corner", {"MWW", "WWW", "WWW"}, {0, 0}, false},
      {"key_coloured_hole_inside", {"MWW", "WMW", "WWW"}, {1, 1}, false},
      {"face_all_of_the_key_colour", {"MMM", "MMM", "MMM"}, {1, 1}, false},
  };
  Show();
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Button->SetBitmap(PictureFromText(Case.Face));
    ASSERT_EQ(Button->size(), QSize(3, 3));
    // childAt takes the form's coordinates, hence the added position, and it heeds the mask, so it
    // answers as a real press would.
    EXPECT_EQ(Host->childAt(Button->pos() + Case.At) == Button, Case.Hits);
  }
}

// A row of mouse input through the window, and what the button must do.
struct TMouseCase {
  const char* Name;
  // The points are in the form's coordinates and are fixed before the first press, so they do not
  // follow the button when it moves.
  std::function<void(QWindow*, QPoint Centre, QPoint Corner, QPoint Outside)> Input;
  int Clicks;
};

class MyButtonMouse : public MyButton, public ::testing::WithParamInterface<TMouseCase> {};

TEST_P(MyButtonMouse, PressedLookAndClick) {
  Button->SetBitmap(MakeButtonFace());
  Show();
  // With the button at (100, 60), the rows get the centre (152, 86), the corner (101, 61), which
  // is the top-left pixel of the button while it is down, and (20, 20) on the bare form.
  const QPoint Start = Button->pos();
  int Clicks = 0;
  QPoint DuringClick;
  Button->OnClick = [&](TComponent* Sender) {
    EXPECT_EQ(Sender, Button);
    ++Clicks;
    // Noted inside the handler, because by the time the input returns the button is back and the
    // pressed position can no longer be seen.
    DuringClick = Button->pos();
  };
  // Every press, whatever else happens, moves the button down-right; check
  // it from inside the input as well.
  GetParam().Input(Host->windowHandle(), Centre(), Button->pos() + QPoint(1, 1), QPoint(20, 20));
  EXPECT_EQ(Clicks, GetParam().Clicks);
  if (Clicks) {
    EXPECT_EQ(DuringClick, Start + QPoint(1, 1)) << "the click comes before the button moves back";
  }
  // Checked for rows without a click too: a press that comes to nothing must still be undone.
  EXPECT_EQ(Button->pos(), Start) << "every press is undone";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MyButtonMouse,
    ::testing::Values(
        TMouseCase{"left_click",
                   [](QWindow* W, QPoint C, QPoint, QPoint) {
                     QTest::mousePress(W, Qt::LeftButton, {}, C);
                     QTest::mouseRelease(W, Qt::LeftButton, {}, C);
                   },
                   1},
        TMouseCase{"right_press_and_release_is_no_click",
                   [](QWindow* W, QPoint C, QPoint, QPoint) {
                     QTest::mousePress(W, Qt::RightButton, {}, C);
                     QTest::mouseRelease(W, Qt::RightButton, {}, C);
                   },
                   0},
        TMouseCase{"press_move_off_and_release_is_no_click",
                   [](QWindow* W, QPoint C, QPoint, QPoint Outside) {
                     QTest::mousePress(W, Qt::LeftButton, {}, C);
                     // Qt sends the moves and the release to the widget that was pressed, even
                     // outside it, so the button hears of this release and must judge it by its
                     // place.
                     QTest::mouseMove(W, Outside);
                     QTest::mouseRelease(W, Qt::LeftButton, {}, Outside);
                   },
                   0},
        TMouseCase{"release_over_a_cut_away_corner_is_no_click",
                   [](QWindow* W, QPoint C, QPoint Corner, QPoint) {
                     QTest::mousePress(W, Qt::LeftButton, {}, C);
                     // The pressed button stands at (101, 61), so this point is inside its
                     // rectangle but cut away by the mask. A test against the rectangle alone
                     // would count a click here.
                     QTest::mouseMove(W, Corner);
                     QTest::mouseRelease(W, Qt::LeftButton, {}, Corner);
                   },
                   0},
        TMouseCase{"double_click_clicks_once",
                   [](QWindow* W, QPoint C, QPoint, QPoint) { QTest::mouseDClick(W, Qt::LeftButton, {}, C); },
                   1},
        TMouseCase{"second_button_while_held_moves_no_further",
                   [](QWindow* W, QPoint C, QPoint, QPoint) {
                     QTest::mousePress(W, Qt::LeftButton, {}, C);
                     // Moving again would put the button at (102, 62). The right button's release
                     // must not lift it either, since the click comes with the left one and is
                     // expected at (101, 61).
                     QTest::mousePress(W, Qt::RightButton, {}, C);
                     QTest::mouseRelease(W, Qt::RightButton, {}, C);
                     QTest::mouseRelease(W, Qt::LeftButton, {}, C);
                   },
                   1},
        TMouseCase{"press_on_a_cut_away_corner_is_not_the_buttons",
                   [](QWindow* W, QPoint, QPoint Corner, QPoint) {
                     // One pixel back from the corner is (100, 60), the cut-away top-left pixel of
                     // the button at rest; the corner handed in already allows for the move.
                     QTest::mousePress(W, Qt::LeftButton, {}, Corner - QPoint(1, 1));
                     QTest::mouseRelease(W, Qt::LeftButton, {}, Corner - QPoint(1, 1));
                   },
                   0}),
    [](const ::testing::TestParamInfo<TMouseCase>& Info) { return std::string(Info.param.Name); });

TEST_F(MyButton, StaysDownWhileHeldAndThroughANestedLoopInTheClick) {
  Button->SetBitmap(MakeButtonFace());
  Show();
  const QPoint Start = Button->pos();
  QPoint AfterLoop;
  Button->OnClick = [&](TComponent*) {
    // What a modal window does: a nested event loop inside the handler.
    QEventLoop Loop;
    // The timer fires only once the loop below is running, and ends it, so the case cannot hang.
    QTimer::singleShot(0, &Loop, &QEventLoop::quit);
    Loop.exec();
    AfterLoop = Button->pos();
  };
  QTest::mousePress(Host->windowHandle(), Qt::LeftButton, {}, Centre());
  EXPECT_EQ(Button->pos(), Start + QPoint(1, 1));
  QTest::mouseRelease(Host->windowHandle(), Qt::LeftButton, {}, Centre());
  // The button goes up after the handler returns, not while events are handled inside it, so it
  // looks pressed for as long as a window opened by the click is up.
  EXPECT_EQ(AfterLoop, Start + QPoint(1, 1));
  EXPECT_EQ(Button->pos(), Start);
}

TEST_F(MyButton, HidingAHeldButtonPutsItBack) {
  Button->SetBitmap(MakeButtonFace());
  Show();
  const QPoint Start = Button->pos();
  QTest::mousePress(Host->windowHandle(), Qt::LeftButton, {}, Centre());
  // Hiding ends the press without a release, so the button has to move back by itself.
  Button->hide();
  EXPECT_EQ(Button->pos(), Start);
  // This release comes after the press was dropped, and must not move the button back a second
  // time, to (99, 59).
  QTest::mouseRelease(Host->windowHandle(), Qt::LeftButton, {}, Centre());
  EXPECT_EQ(Button->pos(), Start);
}

TEST_F(MyButton, CaptionIsDrawnTwiceCentredOnTheFace) {
  QFont Font("DejaVu Sans");
  Font.setPixelSize(20);
  // Smoothed edges would mix the text colours with the face; without them the glyph pixels have
  // exactly the red and blue looked for below.
  Font.setStyleStrategy(QFont::NoAntialias);
  Button->setFont(Font);
  Button->SetBitmap(MakeButtonFace());
  Button->SetHighlightColor(QColor(255, 0, 0));
  Button->SetFontColor(QColor(0, 0, 255));
  EXPECT_EQ(Button->TextColor(), QColor(0, 0, 255));
  Button->SetCaption("HI");
  const QImage Image = Button->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect Highlight = BoxOf(Image, QColor(255, 0, 0));
  const QRect Face = BoxOf(Image, QColor(0, 0, 255));
  ASSERT_FALSE(Highlight.isEmpty());
  ASSERT_FALSE(Face.isEmpty());
  // The face copy stands one pixel up and left of the highlight copy.
  EXPECT_EQ(Face.topLeft(), Highlight.topLeft() - QPoint(1, 1));
  EXPECT_EQ(Face.bottomRight(), Highlight.bottomRight() - QPoint(1, 1));
  // Centred on the 106 x 53 face, within the glyphs' side bearings.
  const QRect Both = Highlight | Face;
  EXPECT_NEAR(Both.center().x(), 53, 3);
  EXPECT_NEAR(Both.center().y(), 26, 4);
  // The face bitmap is drawn around it.
  EXPECT_EQ(Image.pixelColor(53, 10), QColor(150, 170, 220));
}

TEST_F(MyButton, FaceTravelsInTheDesignDataAsA24BitBmp) {
  const QImage Face = MakeButtonFace();
  Button->SetBitmap(Face);
  const TDesignData Written = WriteComponentDesign(*Host);
  // Going through the serialized bytes tests the stored form of the face and not just the objects
  // in memory.
  TDesignData Data = TDesignData::Parse(Written.Serialize());

  TDesignProperty* Bitmap = Data.FindOrAdd("btnInstall").Find("Bitmap");
  ASSERT_NE(Bitmap, nullptr);
  const std::string& Bmp = Bitmap->Value.Bytes;
  // A BMP has 14 bytes of file header and 40 of picture header before its pixels. The size is
  // asserted first because single bytes are read below.
  ASSERT_GE(Bmp.size(), 54u);
  EXPECT_EQ(Bmp.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<uint8_t>(Bmp[28]), 24);                    // bits a pixel
  // A row is 106 * 3 = 318 bytes; adding 3 and clearing the two low bits gives 320. With 53 rows
  // that is 16960 bytes, and 17014 with the headers.
  EXPECT_EQ(Bmp.size(), 54u + ((106 * 3 + 3) & ~3) * 53);          // padded rows

  THost Other;
  auto* Copy = new TMyButton(&Other);
  Copy->SetName("btnInstall");
  // Other bounds than the first button's: the place (10, 20) must survive the reading, while the
  // 100 x 100 size gives way to the face's.
  Copy->SetBounds(10, 20, 100, 100);
  ReadComponentDesign(Other, Data);
  EXPECT_EQ(Copy->geometry(), QRect(10, 20, 106, 53));
  EXPECT_EQ(Copy->Bitmap(), Button->Bitmap());
  EXPECT_TRUE(SameRegion(Copy->mask(), Button->mask()));
}

TEST_F(MyButton, FaceReadFromOtherBmpFlavours) {
  // The face file may come from any painting program: 32-bit, top-down,
  // palette.
  const QImage Face = MakeButtonFace();
  QImage Expected = Face;
  // The shape is compared with that of the face at 24 bits, the format the button is expected to
  // keep whatever it was read from.
  ConvertTo24Bit(Expected);
  struct {
    const char* Name;
    QImage Written;
  } Cases[] = {
      {"32_bit", Face.convertToFormat(QImage::Format_ARGB32)},
      {"8_bit_palette", Face.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Case.Written.save(&Buffer, "BMP"));
    TDesignData Data;
    // The property is put in by hand, because the button's own writer would produce the 24-bit
    // form only.
    Data.FindOrAdd("btnInstall").Properties.push_back(
        {"Bitmap", TDesignValue::Binary(std::string(Bytes.constData(), static_cast<size_t>(Bytes.size())))});
    // Both rows are read into the same button, so the second one also replaces a face that is
    // already there.
    ReadComponentDesign(*Host, Data);
    EXPECT_EQ(Button->Bitmap().format(), pf24bit);
    EXPECT_EQ(Button->size(), QSize(106, 53));
    QImage Copy = Expected;
    EXPECT_TRUE(SameRegion(Button->mask(), TMyButton::CreateShapeRegion(Copy)));
  }
}

TEST_F(MyButton, DamagedOrMissingFaceInTheDesignData) {
  {
    SCOPED_TRACE("no_face_writes_nothing");
    // The fixture's button has no face yet, so the design holds no entry for it at all, not an
    // entry with an empty picture.
    EXPECT_EQ(WriteComponentDesign(*Host).Find("btnInstall"), nullptr);
  }
  {
    SCOPED_TRACE("damaged_bmp_is_an_error");
    std::string Bmp = SaveBitmapToBmp(MakeButtonFace());
    // Thirty bytes keep the "BM" mark but end inside the 54 bytes of headers, so the data looks
    // like a BMP at first and fails when it is read further.
    Bmp.resize(30);
    TDesignData Data;
    Data.FindOrAdd("btnInstall").Properties.push_back({"Bitmap", TDesignValue::Binary(Bmp)});
    EXPECT_THROW(ReadComponentDesign(*Host, Data), EReadError);
    // The error has to come before the button is touched: it keeps the size it had without a face.
    EXPECT_EQ(Button->size(), QSize(100, 100));
  }
}

// Keys reach the button through the window, where the window system sends
// them: to the control that has the focus.
void SendKey(QWidget* Target, QEvent::Type Type, int Key, bool AutoRepeat = false,
             Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  // Handed straight to Target and handled before the call returns. This allows a lone press, a
  // lone release or a repeat, where keyClick makes a full pair.
  QKeyEvent Event(Type, Key, Modifiers, QString(), AutoRepeat);
  QApplication::sendEvent(Target, &Event);
}

// A row of keyboard input to the focused button, and what the button must do.
struct TKeyCase {
  const char* Name;
  std::function<void(TMyButton*)> Input;
  int Clicks;
};

class MyButtonKeys : public MyButton, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(MyButtonKeys, PressedLookAndClick) {
  Button->SetBitmap(MakeButtonFace());
  // The window must be active before the focus is set, or the button would not really have it and
  // the row for leaving focus would prove nothing.
  ShowActive();
  Button->setFocus(Qt::TabFocusReason);
  const QPoint Start = Button->pos();
  int Clicks = 0;
  QPoint DuringClick;
  Button->OnClick = [&](TComponent*) {
    ++Clicks;
    DuringClick = Button->pos();
  };
  GetParam().Input(Button);
  EXPECT_EQ(Clicks, GetParam().Clicks);
  if (Clicks) {
    EXPECT_EQ(DuringClick, Start + QPoint(1, 1)) << "the click comes before the button moves back";
  }
  EXPECT_EQ(Button->pos(), Start) << "every press is undone";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MyButtonKeys,
    ::testing::Values(
        TKeyCase{"enter_clicks", [](TMyButton* B) { QTest::keyClick(B, Qt::Key_Return); }, 1},
        TKeyCase{"keypad_enter_clicks",
                 [](TMyButton* B) { QTest::keyClick(B, Qt::Key_Enter, Qt::KeypadModifier); }, 1},
        TKeyCase{"space_clicks", [](TMyButton* B) { QTest::keyClick(B, Qt::Key_Space); }, 1},
        TKeyCase{"held_key_repeating_clicks_once",
                 [](TMyButton* B) {
                   SendKey(B, QEvent::KeyPress, Qt::Key_Space);
                   // A held key repeats as pairs of release and press, each marked as a repeat. A
                   // button that ignored the mark would click at each of the three releases and
                   // once more at the real one, four times in all.
                   for (int I = 0; I < 3; ++I) {
                     SendKey(B, QEvent::KeyRelease, Qt::Key_Space, true);
                     SendKey(B, QEvent::KeyPress, Qt::Key_Space, true);
                   }
                   SendKey(B, QEvent::KeyRelease, Qt::Key_Space);
                 },
                 1},
        TKeyCase{"release_of_a_key_pressed_in_another_window_clicks_nothing",
                 [](TMyButton* B) { SendKey(B, QEvent::KeyRelease, Qt::Key_Return); }, 0},
        TKeyCase{"other_keys_click_nothing",
                 [](TMyButton* B) {
                   // Each of these is a full press and release, so a button that took the key
                   // would click.
                   for (int Key : {Qt::Key_A, Qt::Key_Escape, Qt::Key_Down}) QTest::keyClick(B, Qt::Key(Key));
                   // Return counts only without Ctrl, whereas the keypad flag that comes with
                   // Enter in the row above is no hindrance.
                   QTest::keyClick(B, Qt::Key_Return, Qt::ControlModifier);
                 },
                 0},
        TKeyCase{"focus_leaving_while_held_clicks_nothing",
                 [](TMyButton* B) {
                   SendKey(B, QEvent::KeyPress, Qt::Key_Return);
                   // Losing the focus gives up the press and moves the button back; the release
                   // that still arrives then finds nothing held.
                   B->clearFocus();
                   SendKey(B, QEvent::KeyRelease, Qt::Key_Return);
                 },
                 0},
        TKeyCase{"disabled_while_held_clicks_nothing",
                 [](TMyButton* B) {
                   SendKey(B, QEvent::KeyPress, Qt::Key_Space);
                   // Disabling must forget the press at once. The button is enabled again before
                   // the release, which would otherwise look like the end of an ordinary click.
                   B->setEnabled(false);
                   B->setEnabled(true);
                   SendKey(B, QEvent::KeyRelease, Qt::Key_Space);
                 },
                 0},
        TKeyCase{"disabled_button_is_not_pressed",
                 [](TMyButton* B) {
                   B->setEnabled(false);
                   // Sent to the window and not to the button, so the keys take the route that
                   // real ones take when the control is disabled.
                   QTest::keyClick(B->window()->windowHandle(), Qt::Key_Return);
                   QTest::keyClick(B->window()->windowHandle(), Qt::Key_Space);
                   // No event is involved here, so Qt does not hold the call back; Click has to
                   // look at the enabled state itself.
                   B->Click();  // what the window's Escape calls
                   B->setEnabled(true);
                 },
                 0}),
    [](const ::testing::TestParamInfo<TKeyCase>& Info) { return std::string(Info.param.Name); });

// Mouse users see nothing of the keyboard: a click takes no focus, so no
// mark; Tab gives the focus, and the mark shows inside the face only while
// the button has it.
TEST_F(MyButton, FocusMarkShowsWhereTheFocusIsAndOnlyThere) {
  QFont Font("DejaVu Sans");
  Font.setPixelSize(20);
  Button->setFont(Font);
  Button->SetBitmap(MakeButtonFace());
  Button->SetCaption("Install");
  ShowActive();
  // Where a skinned window keeps the focus until Tab is pressed.
  Host->setFocus(Qt::OtherFocusReason);
  // Draws the button afresh each time and brings the picture to one format, so two looks can be
  // compared pixel by pixel.
  auto Look = [&] { return Button->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  // Taken while the form has the focus, this is the look the button must have whenever it has no
  // focus itself.
  const QImage Plain = Look();

  QTest::mouseClick(Host->windowHandle(), Qt::LeftButton, {}, Centre());
  EXPECT_FALSE(Button->hasFocus()) << "a click took the focus";
  EXPECT_TRUE(Look() == Plain) << "a mark without the focus";

  Button->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(Button->hasFocus());
  const QImage Marked = Look();
  // What lies outside the mask is not seen on the screen, so a mark that strayed there would be
  // partly lost.
  const QRegion Face = Button->mask();
  int Changed = 0, Dark = 0;
  for (int Y = 0; Y < Plain.height(); ++Y)
    for (int X = 0; X < Plain.width(); ++X) {
      // A pixel that differs from the plain look is taken as part of the mark, so the check does
      // not depend on how the mark is drawn.
      if (Marked.pixel(X, Y) == Plain.pixel(X, Y)) continue;
      ++Changed;
      EXPECT_TRUE(Face.contains(QPoint(X, Y))) << "mark outside the face at " << X << "," << Y;
      if (qGray(Marked.pixel(X, Y)) < 64) ++Dark;
    }
  // A line round most of the face, with dark dots that stand out on it.
  EXPECT_GT(Changed, 150);
  // Dark means a grey value under 64 of 255. Counting such pixels apart from the changed ones
  // keeps a mark too pale for the light face from passing.
  EXPECT_GT(Dark, 60);

  Button->clearFocus();
  EXPECT_TRUE(Look() == Plain) << "the mark stayed after the focus left";
}

// A screen reader's press clicks the button as the mouse does, and it reads
// the caption the button has now.
TEST_F(MyButton, AScreenReaderPressesItAndReadsItsCaption) {
  Show();
  int Clicks = 0;
  Button->OnClick = [&](TComponent*) { ++Clicks; };
  Button->SetCaption("Install");
  // Asked for once and kept, so the later checks show that the name, and whether the button may be
  // pressed, are looked up at the time of each call.
  QAccessibleInterface* Face = QAccessible::queryAccessibleInterface(Button);
  ASSERT_NE(Face, nullptr);
  EXPECT_EQ(Face->role(), QAccessible::Button);
  EXPECT_EQ(Face->text(QAccessible::Name), "Install");
  EXPECT_TRUE(Face->state().focusable);
  Button->SetCaption("Exit");
  EXPECT_EQ(Face->text(QAccessible::Name), "Exit");
  // The action needs neither the focus nor a place under the mouse, yet it must end in the same
  // OnClick.
  Face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(Clicks, 1);
  Button->setEnabled(false);
  // Carried out through the interface, the action is not stopped by Qt's input handling, so the
  // count staying at 1 shows that the disabled state is heeded here too.
  Face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(Clicks, 1) << "a disabled button was pressed";
}

}  // namespace
