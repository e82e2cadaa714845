// The rules by which a picture becomes a window's outline.

#include "app/uSkinForm.h"
#include "controls/MyButton.h"
#include "platform/Graphics.h"
#include "../controls/TestSupport.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Expected holds one character for each pixel, a space where the pixel is cut. Rows are compared
// as whole strings, so trailing spaces count: a three-pixel row keeping only its middle pixel is "
// # ", not " #".
struct TShapeCase {
  const char* Name;
  std::vector<std::string> Picture;
  std::vector<std::string> Expected;  // '#' stays visible
};

// The test framework prints a parameter through this operator; without it a failing row would
// appear as a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& Out, const TShapeCase& Case) { return Out << Case.Name; }

class ShapeRule : public ::testing::TestWithParam<TShapeCase> {};

TEST_P(ShapeRule, CutsExactlyTheKeyColouredPixels) {
  const TShapeCase& Case = GetParam();
  QImage Picture = PictureFromText(Case.Picture);
  const QRegion Shape = TSkinForm::CreateShapeRegion(Picture);
  // The text covers just the picture's own rectangle, so a pixel of the region outside it would
  // not show here; the subtraction below is what finds one.
  EXPECT_EQ(RegionToText(Shape, Picture.width(), Picture.height()), Case.Expected);
  EXPECT_TRUE(SameRegion(Shape, RegionFromText(Case.Expected)));
  // Nothing outside the picture, ever.
  EXPECT_TRUE(Shape.subtracted(QRegion(Picture.rect())).isEmpty());
}

// The key is whatever colour the top-left pixel has, not a fixed magenta. In the last row the
// corner is B, so each B is cut and "BBW" becomes "  #". The names serve as test names, so they
// must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShapeRule,
    ::testing::Values(
        TShapeCase{"key_colour_only_in_the_top_left_pixel", {"MWW", "WWW"}, {" ##", "###"}},
        TShapeCase{"picture_of_one_colour_is_empty", {"MMM", "MMM"}, {"   ", "   "}},
        TShapeCase{"one_pixel_picture_is_empty", {"W"}, {" "}},
        TShapeCase{"run_reaching_the_right_edge_is_cut_to_the_edge", {"MWMM", "WWMM"}, {" #  ", "##  "}},
        TShapeCase{"one_pixel_opaque_column_between_runs_stays", {"MMWMM", "MMWMM"}, {"  #  ", "  #  "}},
        TShapeCase{"first_pixel_after_a_run_stays", {"MMMWW", "WMMMW"}, {"   ##", "#   #"}},
        TShapeCase{"blue_byte_off_by_one_stays", {"Mb", "MM"}, {" #", "  "}},
        TShapeCase{"green_byte_off_by_one_stays", {"Mg", "MM"}, {" #", "  "}},
        TShapeCase{"red_byte_off_by_one_stays", {"Mr", "MM"}, {" #", "  "}},
        TShapeCase{"key_colour_read_from_the_top_row_only", {"WMW", "MWM", "WWW"}, {" # ", "# #", "   "}},
        TShapeCase{"holes_inside_the_picture_are_cut", {"MWWWM", "WMWMW", "MWWWM"}, {" ### ", "# # #", " ### "}},
        TShapeCase{"single_column_picture", {"M", "W", "M", "W"}, {" ", "#", " ", "#"}},
        TShapeCase{"content_colour_in_the_corner_cuts_that_colour_everywhere",
                   {"BWB", "WBW", "BBW"},
                   {" # ", "# #", "  #"}}),
    [](const ::testing::TestParamInfo<TShapeCase>& Info) { return std::string(Info.param.Name); });

// None of these pictures has a pixel at (0, 0) to take the key colour from, so the answer must
// come before any pixel is read.
TEST(ShapeRegion, EmptyPicturesGiveAnEmptyRegion) {
  struct {
    const char* Name;
    QImage Picture;
  } Cases[] = {
      {"null_picture", QImage()},
      {"zero_width", QImage(0, 5, QImage::Format_RGB32)},
      {"zero_height", QImage(5, 0, QImage::Format_RGB32)},
  };
  // The reference is not const because CreateShapeRegion changes the picture it is given.
  for (auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_TRUE(TSkinForm::CreateShapeRegion(Case.Picture).isEmpty());
    EXPECT_TRUE(TMyButton::CreateShapeRegion(Case.Picture).isEmpty());
  }
}

TEST(ShapeRegion, ConvertsThePictureTo24BitsInPlace) {
  struct {
    const char* Name;
    QImage::Format Format;
  } Cases[] = {
      {"rgb32", QImage::Format_RGB32},
      {"argb32", QImage::Format_ARGB32},
      {"argb32_premultiplied", QImage::Format_ARGB32_Premultiplied},
      {"rgb888", QImage::Format_RGB888},
      {"rgb16", QImage::Format_RGB16},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Colours that survive 16 bits too.
    QImage Picture(4, 2, QImage::Format_RGB32);
    // A new QImage has undefined pixels; filling it fixes the key colour at (0, 0) as black and
    // leaves two white pixels as the content.
    Picture.fill(qRgb(0, 0, 0));
    Picture.setPixel(2, 0, qRgb(255, 255, 255));
    Picture.setPixel(1, 1, qRgb(255, 255, 255));
    Picture = Picture.convertToFormat(Case.Format);
    const QRegion Shape = TSkinForm::CreateShapeRegion(Picture);
    EXPECT_EQ(Picture.format(), pf24bit);
    EXPECT_EQ(RegionToText(Shape, 4, 2), (std::vector<std::string>{"  # ", " #  "}));
    // Blue, green, red in memory.
    EXPECT_EQ(Picture.constScanLine(0)[6], 255);
  }
}

TEST(ShapeRegion, AlphaDoesNotChangeAPixelsColour) {
  // A see-through pixel of the key colour is still the key colour: the
  // conversion drops alpha, it does not blend over black.
  QImage Picture(3, 1, QImage::Format_ARGB32);
  Picture.setPixel(0, 0, qRgba(255, 0, 255, 255));
  Picture.setPixel(1, 0, qRgba(255, 0, 255, 0));
  // Blending this pixel over black at alpha 128 would halve it to about 5, 10, 15; the bytes
  // checked below must still be the full 10, 20, 30, stored blue first.
  Picture.setPixel(2, 0, qRgba(10, 20, 30, 128));
  const QRegion Shape = TSkinForm::CreateShapeRegion(Picture);
  EXPECT_EQ(RegionToText(Shape, 3, 1), (std::vector<std::string>{"  #"}));
  const uchar* Row = Picture.constScanLine(0);
  EXPECT_EQ((std::vector<int>{Row[6], Row[7], Row[8]}), (std::vector<int>{30, 20, 10}));
}

TEST(ShapeRegion, AgreesWithThePixelRuleOnRandomPictures) {
  // Few colours, so that runs of every length, at both edges and next to
  // each other, turn up.
  const QRgb Palette[] = {qRgb(255, 0, 255), qRgb(255, 0, 254), qRgb(0, 0, 0)};
  // The fixed seed gives the same pictures on each run, so the round number in a failure message
  // is enough to find the picture again.
  QRandomGenerator Random(20240611);
  for (int Round = 0; Round < 200; ++Round) {
    const int Width = 1 + Random.bounded(17), Height = 1 + Random.bounded(9);
    QImage Picture(Width, Height, QImage::Format_RGB32);
    // Odd rounds draw from the first two colours, which differ by one in the blue byte alone; even
    // rounds add black. Either may land at (0, 0) and become the key.
    for (int Y = 0; Y < Height; ++Y)
      for (int X = 0; X < Width; ++X) Picture.setPixel(X, Y, Palette[Random.bounded(Round % 2 ? 2 : 3)]);
    const QRgb Key = Picture.pixel(0, 0);
    QRegion Expected;
    for (int Y = 0; Y < Height; ++Y)
      for (int X = 0; X < Width; ++X)
        if (Picture.pixel(X, Y) != Key) Expected += QRect(X, Y, 1, 1);
    QImage Copy = Picture;
    const QRegion Shape = TMyButton::CreateShapeRegion(Copy);
    ASSERT_TRUE(SameRegion(Shape, Expected)) << "round " << Round << " " << Width << "x" << Height;
  }
}

TEST(ShapeRegion, NoisyPictureIsExactEvenBeyondTheWindowSystemBound) {
  // The region itself stays exact; only setting it on a window is bounded.
  QImage Board = MakeCheckerboard(320, 240);
  const QRegion Shape = TSkinForm::CreateShapeRegion(Board);
  EXPECT_GT(Shape.rectCount(), MaxShapeRects);
  // No two visible pixels share a side and neighbouring rows differ, so nothing merges: half of
  // the 76800 pixels stay, each as its own rectangle, 38400 in all.
  EXPECT_EQ(Shape.rectCount(), 320 * 240 / 2);
  EXPECT_TRUE(Shape.contains(QPoint(1, 0)));
  EXPECT_FALSE(Shape.contains(QPoint(0, 0)));
  EXPECT_TRUE(Shape.contains(QPoint(318, 239)));
}

}  // namespace
