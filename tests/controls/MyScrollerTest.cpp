// The scrolling text: positions, wraps, sizing, naming, drawing, the
// update paths and the lines' trip through the design data.

#include "controls/MyScroller.h"
#include "platform/DesignData.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Exercises a scrolling text control inside a small form that has a patterned picture behind it.
// The fixture builds the form and a named control with one line of text, and the tests then drive
// it mostly by calling ScrollStep directly, so that positions can be checked tick by tick without
// waiting for the timer. Other tests cover sizing, naming, the stored form of the lines and the
// timer itself. The drawing tests grab the control, the form or the real screen and compare
// pixels.
class THost : public TForm {
public:
  THost() : TForm(nullptr) {
    SetName("frmHost");
    resize(320, 120);
    imgBack = new TImage(this, this);
    imgBack->SetName("imgBack");
    // A picture with detail everywhere, so a pixel out of place shows.
    QImage Picture(320, 120, QImage::Format_RGB32);
    for (int Y = 0; Y < 120; ++Y)
      for (int X = 0; X < 320; ++X) Picture.setPixel(X, Y, qRgb((X * 7) % 256, (Y * 11) % 256, (X * Y) % 256));
    imgBack->SetPicture(Picture);
  }
  TImage* imgBack;
};

// Without antialiasing the glyphs are drawn in the pure font colours, which the tests that search
// an image for an exact colour depend on.
QFont TestFont(bool Antialias = true) {
  QFont Font("DejaVu Sans");
  Font.setPixelSize(14);
  if (!Antialias) Font.setStyleStrategy(QFont::NoAntialias);
  return Font;
}

// Gives each test a fresh form and control. With the bounds set here the control is 200 wide and
// 30 high, and its single line is measured without wrapping.
class MyScroller : public ::testing::Test {
protected:
  void SetUp() override {
    Host = std::make_unique<THost>();
    Scroller = new TMyScroller(Host.get());
    // The design data tests look the control up under this name, and the renaming test starts from
    // it.
    Scroller->SetName("ScrollingText");
    Scroller->setFont(TestFont());
    Scroller->SetBounds(8, 20, 200, 30);
    Scroller->SetStrings({"Hello, scrolling world"});
  }
  // Measured anew on each call, so the result follows the font, lines and bounds the test has set
  // by then.
  int TextWidth() { return Scroller->MeasureText().Width(); }
  int TextHeight() { return Scroller->MeasureText().Height(); }

  std::unique_ptr<THost> Host;
  TMyScroller* Scroller = nullptr;
};

TEST_F(MyScroller, CreatedState) {
  // A second control beside the fixture's, untouched by SetUp. Being local, it is destroyed before
  // Host, which is a fixture member.
  TMyScroller Fresh(Host.get());
  EXPECT_EQ(Fresh.size(), QSize(97, 15));
  EXPECT_FALSE(Fresh.Active());
  EXPECT_FALSE(Fresh.ScrollTimer().isActive());
  EXPECT_EQ(Fresh.Interval(), 25u);
  EXPECT_EQ(Fresh.Alignment(), taLeftJustify);
  EXPECT_EQ(Fresh.ScrollDirection(), sdRightToLeft);
  EXPECT_FALSE(Fresh.Transparent());
  EXPECT_FALSE(Fresh.AutoSize());
  EXPECT_EQ(Fresh.HightLightColor(), clBlack);
  EXPECT_TRUE(Fresh.Strings().empty());
  EXPECT_EQ(QPoint(Fresh.TextX(), Fresh.TextY()), QPoint(0, 0));
  // Windowless: presses go to the window beneath.
  EXPECT_TRUE(Fresh.testAttribute(Qt::WA_TransparentForMouseEvents));
}

// One row per direction. Entry gives the position where the text starts and to which it returns
// after a wrap; Step is the movement of one tick.
struct TDirectionCase {
  const char* Name;
  TScrollDirection Direction;
  QPoint Step;
  // Entry position and ticks until the wrap, from width, height, text
  // width and text height.
  std::function<QPoint(int W, int H)> Entry;
  // The number of the tick that wraps, counted from 1. It includes the tick after the one that
  // leaves the text just outside.
  std::function<int(int W, int H, int TW, int TH)> TicksToWrap;
};

class MyScrollerDirection : public MyScroller, public ::testing::WithParamInterface<TDirectionCase> {};

// With the control 200 wide, right to left starts at x = 200, stands at minus the text width after
// 200 + TW ticks, and wraps on the next. Left to right starts at -200, reaches 200 after 400 ticks
// and wraps on tick 401, whatever the text width.
TEST_P(MyScrollerDirection, EntersMovesAndWrapsOnTheTickAfterLeaving) {
  const TDirectionCase& Case = GetParam();
  Scroller->SetScrollDirection(Case.Direction);
  // Loaded places the text at the entry position of the current direction, so the direction has to
  // be set first; changing it later leaves the text where it is.
  Scroller->Loaded();
  const int W = Scroller->width(), H = Scroller->height();
  const QPoint Entry = Case.Entry(W, H);
  ASSERT_EQ(QPoint(Scroller->TextX(), Scroller->TextY()), Entry);

  int Wraps = 0;
  // The handler leaves InitialPosition false, which sends the text back to its entry position.
  // Setting it to true is covered by a test of its own.
  Scroller->OnTextScrolled = [&](TComponent* Sender, bool& InitialPosition) {
    EXPECT_EQ(Sender, Scroller);
    EXPECT_FALSE(InitialPosition);
    ++Wraps;
  };
  const int Ticks = Case.TicksToWrap(W, H, TextWidth(), TextHeight());
  // Stops one tick short of the wrap, so the last position checked here is the one just outside
  // the control.
  for (int Tick = 1; Tick < Ticks; ++Tick) {
    Scroller->ScrollStep();
    ASSERT_EQ(QPoint(Scroller->TextX(), Scroller->TextY()), Entry + Case.Step * Tick) << "tick " << Tick;
  }
  EXPECT_EQ(Wraps, 0) << "one tick passes with the text just outside";
  Scroller->ScrollStep();
  EXPECT_EQ(Wraps, 1);
  EXPECT_EQ(QPoint(Scroller->TextX(), Scroller->TextY()), Entry);
  // The wrapping tick only puts the text back at the entry; movement resumes with this one.
  Scroller->ScrollStep();
  EXPECT_EQ(QPoint(Scroller->TextX(), Scroller->TextY()), Entry + Case.Step);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MyScrollerDirection,
    ::testing::Values(
        TDirectionCase{"right_to_left_leaves_by_the_text_width", sdRightToLeft, {-1, 0},
                       [](int W, int) { return QPoint(W, 0); },
                       [](int W, int, int TW, int) { return W + TW + 1; }},
        TDirectionCase{"left_to_right_starts_one_control_width_outside", sdLeftToRight, {1, 0},
                       [](int W, int) { return QPoint(-W, 0); },
                       [](int W, int, int, int) { return 2 * W + 1; }},
        TDirectionCase{"bottom_to_top_leaves_by_the_text_height", sdBottomToTop, {0, -1},
                       [](int, int H) { return QPoint(0, H); },
                       [](int, int H, int, int TH) { return H + TH + 1; }},
        TDirectionCase{"top_to_bottom_starts_one_control_height_outside", sdTopToBottom, {0, 1},
                       [](int, int H) { return QPoint(0, -H); },
                       [](int, int H, int, int) { return 2 * H + 1; }}),
    [](const ::testing::TestParamInfo<TDirectionCase>& Info) { return std::string(Info.param.Name); });

// A handler that sets InitialPosition to true makes the text restart at (0, 0), fully in view,
// rather than at the entry position (200, 0).
TEST_F(MyScroller, HandlerSettingInitialPositionRestartsAtHome) {
  Scroller->Loaded();
  Scroller->OnTextScrolled = [](TComponent*, bool& InitialPosition) { InitialPosition = true; };
  while (Scroller->TextX() > -TextWidth()) Scroller->ScrollStep();
  // The loop ends with the text exactly its own width left of the control, still without a wrap;
  // this step calls the handler.
  Scroller->ScrollStep();
  EXPECT_EQ(QPoint(Scroller->TextX(), Scroller->TextY()), QPoint(0, 0));
  Scroller->ScrollStep();
  EXPECT_EQ(QPoint(Scroller->TextX(), Scroller->TextY()), QPoint(-1, 0));
}

TEST_F(MyScroller, DirectionChangeKeepsThePositionAndForcesLeftAlignmentWhenHorizontal) {
  Scroller->SetScrollDirection(sdBottomToTop);
  Scroller->Loaded();
  // Set while the direction is vertical, because a switch to a horizontal direction forces left
  // alignment.
  Scroller->SetAlignment(taCenter);
  // Moves the text off its entry position, so that a direction change that reset the position
  // would be noticed.
  for (int I = 0; I < 5; ++I) Scroller->ScrollStep();
  const QPoint Where(Scroller->TextX(), Scroller->TextY());

  Scroller->SetScrollDirection(sdTopToBottom);
  EXPECT_EQ(QPoint(Scroller->TextX(), Scroller->TextY()), Where);
  EXPECT_EQ(Scroller->Alignment(), taCenter) << "vertical directions keep the alignment";

  Scroller->SetScrollDirection(sdLeftToRight);
  EXPECT_EQ(QPoint(Scroller->TextX(), Scroller->TextY()), Where);
  EXPECT_EQ(Scroller->Alignment(), taLeftJustify);
  Scroller->ScrollStep();
  EXPECT_EQ(QPoint(Scroller->TextX(), Scroller->TextY()), Where + QPoint(1, 0));
}

TEST_F(MyScroller, AutoSizeFitsTheTextAndKeepsTheRightEdgeWhenRightJustified) {
  struct {
    const char* Name;
    TAlignment Alignment;
    bool KeepsRightEdge;
  } Cases[] = {
      {"left_keeps_the_left_edge", taLeftJustify, false},
      {"centre_keeps_the_left_edge", taCenter, false},
      {"right_keeps_the_right_edge", taRightJustify, true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Undoes the fit of the previous row; otherwise the bounds set next could be refitted to the
    // text at once.
    Scroller->SetAutoSize(false);
    Scroller->SetBounds(40, 20, 250, 40);
    // A vertical direction leaves the alignment of the row in force.
    Scroller->SetScrollDirection(sdBottomToTop);
    Scroller->SetAlignment(Case.Alignment);
    const QRect Before = Scroller->geometry();
    const QRect R = Scroller->MeasureText();
    Scroller->SetAutoSize(true);
    // One pixel wider and taller than the text: room for the offset copy.
    EXPECT_EQ(Scroller->size(), QSize(R.width() + 1, R.height() + 1));
    // At x = 40 and 250 wide the right edge is 289. If the text measured 150, the control would
    // become 151 wide and a right-justified one would move to x = 139, keeping 289.
    if (Case.KeepsRightEdge)
      EXPECT_EQ(Scroller->geometry().right(), Before.right());
    else
      EXPECT_EQ(Scroller->x(), Before.x());
    EXPECT_EQ(Scroller->y(), Before.y());
  }
}

TEST_F(MyScroller, AutoSizeFollowsTheTextButWaitsForTheDesignToLoad) {
  Scroller->SetAutoSize(true);
  Scroller->SetStrings({"Hi"});
  const QSize Short = Scroller->size();
  Scroller->SetStrings({"A much longer line of text"});
  EXPECT_GT(Scroller->width(), Short.width());

  // While the form is loading, new lines do not change the size. The control's own Loaded call
  // below makes up for the fit that was put off.
  Host->BeginLoading();
  Scroller->SetStrings({"Hi"});
  EXPECT_GT(Scroller->width(), Short.width()) << "no fitting while loading";
  Scroller->Loaded();
  // Equal to the size fitted earlier for the same text, so the delayed fit gives the same result
  // as an immediate one.
  EXPECT_EQ(Scroller->size(), Short);
}

TEST_F(MyScroller, FontChangeRefitsTheText) {
  Scroller->SetAutoSize(true);
  const QSize Small = Scroller->size();
  QFont Big = TestFont();
  Big.setPixelSize(28);
  Scroller->setFont(Big);
  EXPECT_GT(Scroller->width(), Small.width());
  EXPECT_GT(Scroller->height(), Small.height());
}

TEST_F(MyScroller, SeveralLinesAreMeasuredWrappedAtTheControlsWidth) {
  Scroller->SetBounds(8, 20, 80, 30);
  Scroller->SetStrings({"alpha beta gamma delta"});
  // A single line is measured unwrapped even though it is wider than the control, which makes its
  // height the height of one line.
  const QRect One = Scroller->MeasureText();
  EXPECT_GT(One.width(), 80) << "one line is not wrapped";
  const int LineHeight = One.height();

  Scroller->SetStrings({"alpha beta gamma delta", "x"});
  const QRect Two = Scroller->MeasureText();
  EXPECT_LE(Two.width(), 80);
  // The long line needs at least two rows at a width of 80, and "x" adds a third.
  EXPECT_GE(Two.height(), 3 * LineHeight);
  EXPECT_EQ(Two.topLeft(), QPoint(1, 1));

  // Wider, while hidden (no resize event reaches a hidden control): the
  // long line fits on one line again.
  ASSERT_FALSE(Scroller->isVisible());
  // The measurement has to follow the new width although no resize event arrives; a wrap kept from
  // the width of 80 would still give three rows or more.
  Scroller->SetBounds(8, 20, 400, 30);
  EXPECT_EQ(Scroller->MeasureText().Height(), 2 * LineHeight);
}

TEST_F(MyScroller, SetNameGivesTheNewNameAsTextOnlyWhenTheTextWasTheName) {
  struct {
    const char* Name;
    std::vector<std::string> Lines;
    std::vector<std::string> After;
  } Cases[] = {
      {"text_equal_to_the_name_follows", {"ScrollingText"}, {"Renamed"}},
      {"trailing_blanks_are_ignored", {"ScrollingText  \t"}, {"Renamed"}},
      {"other_text_stays", {"Welcome"}, {"Welcome"}},
      {"name_as_one_of_two_lines_stays", {"ScrollingText", "more"}, {"ScrollingText", "more"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The previous row left the control named "Renamed". The name is restored before the lines are
    // set, so that any change it makes to the lines is overwritten.
    Scroller->SetName("ScrollingText");
    Scroller->SetStrings(Case.Lines);
    Scroller->SetName("Renamed");
    EXPECT_EQ(Scroller->Name(), "Renamed");
    EXPECT_EQ(Scroller->Strings(), Case.After);
  }
  // A new control has no lines, and naming it for the first time fills them in.
  TMyScroller Fresh(Host.get());
  Fresh.SetName("NewScroller");
  EXPECT_EQ(Fresh.Strings(), std::vector<std::string>{"NewScroller"}) << "a new control shows its name";
}

TEST_F(MyScroller, LinesTravelInTheDesignDataUnchanged) {
  // Scrambled text raises every code by one: a tab becomes a line feed.
  const std::vector<std::string> Lines = {"Ifmmp\n!xpsme", "", "\r\t\x01", "\xC3\xA9t\xC3\xA9"};
  Scroller->SetStrings(Lines);
  // Serializing and parsing, rather than handing the object over, proves that the lines survive as
  // stored bytes, including the empty line and the control characters.
  TDesignData Data = TDesignData::Parse(WriteComponentDesign(*Host).Serialize());

  THost Other;
  auto* Copy = new TMyScroller(&Other);
  // The name ties the copy to its entry in the data, so it is set before the design is read.
  Copy->SetName("ScrollingText");
  ReadComponentDesign(Other, Data);
  EXPECT_EQ(Copy->Strings(), Lines);

  Scroller->SetStrings({});
  EXPECT_EQ(WriteComponentDesign(*Host).Find("ScrollingText"), nullptr) << "no lines, nothing stored";
}

TEST_F(MyScroller, DamagedLinesAreAnError) {
  struct {
    const char* Name;
    // The bytes are a four-byte little-endian line count, then for each line a four-byte length
    // and its text. The second row announces one line of 9 bytes but holds 3; the third announces
    // 1 byte and leaves "b" over. Explicit string lengths keep the embedded NULs.
    std::string Bytes;
  } Cases[] = {
      {"count_beyond_the_data", std::string("\xFF\xFF\xFF\x7F", 4)},
      {"line_longer_than_the_data", std::string("\x01\0\0\0\x09\0\0\0abc", 11)},
      {"bytes_left_over", std::string("\x01\0\0\0\x01\0\0\0ab", 10)},
      {"truncated_count", std::string("\x01\0", 2)},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Built by hand with just the damaged property, so the error can come from nothing else in the
    // design.
    TDesignData Data;
    Data.FindOrAdd("ScrollingText").Properties.push_back({"Strings", TDesignValue::Binary(Case.Bytes)});
    EXPECT_THROW(ReadComponentDesign(*Host, Data), EReadError);
  }
}

TEST_F(MyScroller, TimerRunsOnlyWhenActiveWithAnInterval) {
  Scroller->Loaded();
  const int Start = Scroller->TextX();
  Scroller->SetInterval(5);
  EXPECT_FALSE(Scroller->ScrollTimer().isActive()) << "a control made at run time waits for Active";
  Scroller->SetActive(true);
  EXPECT_TRUE(Scroller->ScrollTimer().isActive());
  EXPECT_EQ(Scroller->ScrollTimer().interval(), 5);
  EXPECT_EQ(Scroller->ScrollTimer().timerType(), Qt::PreciseTimer);
  // Real timer ticks drive this wait. Three pixels need three ticks, about 15 ms at this interval;
  // the 5 seconds are only a limit for slow machines.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Scroller->TextX() <= Start - 3; }, 5000));

  // Active stays true here, so setting a nonzero interval afterwards starts the timer again
  // without another SetActive call.
  Scroller->SetInterval(0);
  EXPECT_FALSE(Scroller->ScrollTimer().isActive()) << "a zero interval stops the text";
  Scroller->SetInterval(7);
  EXPECT_TRUE(Scroller->ScrollTimer().isActive());
  Scroller->SetActive(false);
  EXPECT_FALSE(Scroller->ScrollTimer().isActive());

  // Destroying a running control stops it first.
  Scroller->SetActive(true);
  // The pointer is cleared because the fixture still holds it. The 20 ms wait is longer than the 7
  // ms interval, so a tick that outlived the control would come due during the test.
  delete Scroller;
  Scroller = nullptr;
  QTest::qWait(20);
}

TEST_F(MyScroller, TextIsDrawnTwiceAlignedWithinTheWidth) {
  struct {
    const char* Name;
    TAlignment Alignment;
  } Cases[] = {{"left", taLeftJustify}, {"centre", taCenter}, {"right", taRightJustify}};
  Scroller->setFont(TestFont(false));
  // Left, centre and right alignment are kept in a vertical direction; a horizontal one would
  // force left.
  Scroller->SetScrollDirection(sdBottomToTop);
  Scroller->SetColor(QColor(255, 255, 255));
  Scroller->SetFontColor(QColor(0, 0, 255));
  Scroller->SetHightLightColor(QColor(255, 0, 0));
  Scroller->SetStrings({"HIH"});
  // Brings the text into view at its home position; the entry position for bottom to top lies
  // below the control.
  Scroller->ResetTextPosition(true);
  const int W = Scroller->width();
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Scroller->SetAlignment(Case.Alignment);
    const QImage Image = Scroller->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The face copy is shifted right and down, so the top row and left column of the highlight
    // stay uncovered and the corners of both boxes can be compared.
    const QRect Highlight = BoxOf(Image, QColor(255, 0, 0));
    const QRect Face = BoxOf(Image, QColor(0, 0, 255));
    ASSERT_FALSE(Highlight.isEmpty());
    // The face copy one pixel right of and below the highlight copy.
    EXPECT_EQ(Face.topLeft(), Highlight.topLeft() + QPoint(1, 1));
    const QRect Both = Highlight | Face;
    const int Slack = 3;  // the glyphs' side bearings
    // For a width of 200 the targets are 0, 100 and 200. The last pixel column is 199, so the
    // slack also covers that difference of one.
    const int Wanted = Case.Alignment == taLeftJustify ? 0 : Case.Alignment == taCenter ? W / 2 : W;
    const int Actual = Case.Alignment == taLeftJustify ? Both.left()
                       : Case.Alignment == taCenter    ? Both.center().x()
                                                       : Both.right();
    EXPECT_NEAR(Actual, Wanted, Slack);
    EXPECT_EQ(Image.pixelColor(W - 1, Scroller->height() - 1), QColor(255, 255, 255)) << "opaque fill";
  }
}

TEST_F(MyScroller, HighlightColourShowsWithTheNextRepaint) {
  Scroller->setFont(TestFont(false));
  Scroller->ResetTextPosition(true);
  Scroller->SetHightLightColor(QColor(0, 200, 0));
  // grab draws the control anew, and that repaint picks up the changed colour.
  const QImage Image = Scroller->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_FALSE(BoxOf(Image, QColor(0, 200, 0)).isEmpty());
}

TEST_F(MyScroller, TransparentShowsTheWindowsPictureBehindTheText) {
  Scroller->ResetTextPosition(true);
  // A single dot at the left leaves the probe point, 190 pixels in, free of text.
  Scroller->SetStrings({"."});
  const QPoint Probe(190, 25);  // in the control, clear of the text
  // The control is at (8, 20), so the probe falls on (198, 45) of the picture, where the pattern
  // gives the colour (106, 239, 206).
  const QColor Behind = Host->imgBack->Picture().pixelColor(Scroller->pos() + Probe);

  Scroller->SetTransparent(true);
  // The whole form is grabbed, not the control alone, because the picture behind belongs to the
  // form.
  QImage Image = Host->grab().toImage();
  EXPECT_EQ(Image.pixelColor(Scroller->pos() + Probe), Behind);

  Scroller->SetTransparent(false);
  Scroller->SetColor(QColor(10, 20, 30));
  Image = Host->grab().toImage();
  EXPECT_EQ(Image.pixelColor(Scroller->pos() + Probe), QColor(10, 20, 30));
}

// The screen must end up exactly as a full repaint would draw it, whichever
// way the ticks update it (scrolling pixels or repainting beneath).
struct TScreenCase {
  const char* Name;
  TScrollDirection Direction;
  bool Transparent;
};

class MyScrollerScreen : public MyScroller, public ::testing::WithParamInterface<TScreenCase> {};

// Compares the real screen, built up by successive updates, with a fresh drawing of the form.
// Pixels left behind by a scroll, or a strip not repainted, make the two differ.
TEST_P(MyScrollerScreen, TicksLeaveTheScreenAsAFullRepaintDrawsIt) {
  Scroller->SetScrollDirection(GetParam().Direction);
  Scroller->SetTransparent(GetParam().Transparent);
  Scroller->SetFontColor(clNavy);
  Scroller->SetHightLightColor(clYellow);
  Scroller->SetStrings({"Two lines to", "scroll by"});
  Scroller->SetBounds(8, 20, 150, 40);
  Scroller->ResetTextPosition(true);
  Host->show();
  // The screen can only be read once the window is really shown on it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Host.get()));
  QScreen* Screen = Host->screen();

  auto OnScreen = [&] {
    return Screen->grabWindow(Host->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  };
  auto Repainted = [&] { return Host->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  // Ticks faster than the screen is updated, then one at a time.
  for (int Round = 0; Round < 12; ++Round) {
    // Rounds 0 to 5 make five ticks each without handling events in between, so several moves pile
    // up before a paint; rounds 6 to 11 make one each, 36 ticks in all.
    for (int Tick = 0; Tick < (Round < 6 ? 5 : 1); ++Tick) Scroller->ScrollStep();
    // Waiting runs the event loop, which lets the pending paints reach the screen; the images are
    // compared again until they match or 2 seconds have passed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return OnScreen() == Repainted(); }, 2000)) << "round " << Round;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, MyScrollerScreen,
                         ::testing::Values(TScreenCase{"opaque_right_to_left", sdRightToLeft, false},
                                           TScreenCase{"opaque_left_to_right", sdLeftToRight, false},
                                           TScreenCase{"opaque_bottom_to_top", sdBottomToTop, false},
                                           TScreenCase{"opaque_top_to_bottom", sdTopToBottom, false},
                                           TScreenCase{"transparent_right_to_left", sdRightToLeft, true},
                                           TScreenCase{"transparent_bottom_to_top", sdBottomToTop, true}),
                         [](const ::testing::TestParamInfo<TScreenCase>& Info) {
                           // The row names become part of the test names, where GoogleTest accepts
                           // only letters, digits and underscores.
                           return std::string(Info.param.Name);
                         });

}  // namespace
