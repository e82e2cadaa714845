// A keyed picture enlarged for a high-density screen: smooth, shaped as the
// window system scales the outline, and free of the key colour.

#include "platform/Graphics.h"
#include "../controls/TestSupport.h"

#include <QTransform>
#include <gtest/gtest.h>

namespace {

// White and black content on magenta, with a hole and a one-pixel column:
// every edge the outline can have.
const std::vector<std::string> Skin = {
    "MMMMMMMM",  //
    "MMWWKKMM",  //
    "MWWMMKKM",  //
    "MWKMMWKM",  //
    "MMWKMWMM",  //
    "MMMWMKMM",  //
};

// The outline the window system shows: each picture pixel a Ratio x Ratio
// block of device pixels.
QRegion BlockScaled(const QRegion& Shape, int Ratio) {
  QRegion Result;
  for (const QRect& R : Shape) Result += QRect(R.x() * Ratio, R.y() * Ratio, R.width() * Ratio, R.height() * Ratio);
  return Result;
}

QRegion OpaquePixels(const QImage& Image) {
  QRegion Result;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      if (qAlpha(Image.pixel(X, Y)) != 0) Result += QRect(X, Y, 1, 1);
  return Result;
}

struct TRatioCase {
  const char* Name;
  qreal Ratio;
};

std::ostream& operator<<(std::ostream& Out, const TRatioCase& Case) { return Out << Case.Name; }

class KeyedPictureAtRatio : public ::testing::TestWithParam<TRatioCase> {};

TEST_P(KeyedPictureAtRatio, ShowsNoKeyColourAndOnlyWholePixels) {
  const qreal Ratio = GetParam().Ratio;
  const QImage Scaled = ScaleKeyedPicture(PictureFromText(Skin), Ratio);
  ASSERT_FALSE(Scaled.isNull());
  EXPECT_EQ(Scaled.size(), QSize(qRound(8 * Ratio), qRound(6 * Ratio)));
  EXPECT_EQ(Scaled.devicePixelRatio(), Ratio);
  for (int Y = 0; Y < Scaled.height(); ++Y)
    for (int X = 0; X < Scaled.width(); ++X) {
      const QRgb P = Scaled.pixel(X, Y);
      // A half-transparent edge would show the window behind it, or the
      // window's own background, as a seam.
      ASSERT_TRUE(qAlpha(P) == 0 || qAlpha(P) == 255) << X << "," << Y;
      // The content is grey; any tint of magenta moves red and blue away
      // from green.
      if (qAlpha(P) == 255) {
        ASSERT_TRUE(qAbs(qRed(P) - qGreen(P)) <= 1 && qAbs(qBlue(P) - qGreen(P)) <= 1)
            << "tinted pixel " << X << "," << Y << ": " << qRed(P) << " " << qGreen(P) << " " << qBlue(P);
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, KeyedPictureAtRatio,
                         ::testing::Values(TRatioCase{"key_colour_bleeds_at_ratio_two", 2},
                                           TRatioCase{"key_colour_bleeds_at_ratio_three", 3},
                                           TRatioCase{"key_colour_bleeds_at_a_fractional_ratio", 1.5},
                                           TRatioCase{"key_colour_shows_at_ratio_one", 1}),
                         [](const ::testing::TestParamInfo<TRatioCase>& Info) {
                           return std::string(Info.param.Name);
                         });

TEST(KeyedPicture, OpaqueExactlyWhereTheScaledOutlineIs) {
  for (int Ratio : {1, 2, 3}) {
    QImage Picture = PictureFromText(Skin);
    const QRegion Outline = BlockScaled(CreateKeyColourRegion(Picture), Ratio);
    EXPECT_TRUE(SameRegion(OpaquePixels(ScaleKeyedPicture(PictureFromText(Skin), Ratio)), Outline))
        << "ratio " << Ratio;
  }
}

TEST(KeyedPicture, FaultsOfTheEnlargement) {
  // A white pixel beside a black one, inside a key-coloured frame.
  const QImage Picture = PictureFromText({"MMMM", "MWKM", "MWKM", "MMMM"});

  // drawn_blocky: smoothing gives the seam between white and black
  // device pixels of its own grey.
  const QImage Twice = ScaleKeyedPicture(Picture, 2);
  bool Grey = false;
  for (int X = 2; X < 6; ++X) {
    const int G = qGreen(Twice.pixel(X, 3));
    Grey = Grey || (G > 0 && G < 255);
  }
  EXPECT_TRUE(Grey) << "the enlargement is blocky";

  // colours_change_at_ratio_one: the screen's own pixels show the picture
  // as it is.
  const QImage Once = ScaleKeyedPicture(Picture, 1);
  EXPECT_EQ(Once.pixel(1, 1), qRgb(255, 255, 255));
  EXPECT_EQ(Once.pixel(2, 2), qRgb(0, 0, 0));
  EXPECT_EQ(qAlpha(Once.pixel(0, 0)), 0);
}

TEST(KeyedPicture, NothingToScaleGivesNoPicture) {
  EXPECT_TRUE(ScaleKeyedPicture(QImage(), 2).isNull());
  EXPECT_TRUE(ScaleKeyedPicture(QImage(0, 4, QImage::Format_RGB32), 2).isNull());
  EXPECT_TRUE(ScaleKeyedPicture(PictureFromText({"MW"}), 0).isNull());
}

}  // namespace
