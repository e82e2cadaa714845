/*
 * Starts Qt for the whole test program and makes the pictures and regions its tests work on. The
 * application object hangs on a global test environment that registers itself during static
 * initialisation, so a QApplication exists by the time a test body touches a widget or painter.
 * Text grids are read row first, then column, and become images or regions; a region can be turned
 * back into text, so two shapes can be compared and printed as strings. The drawn pictures are
 * painted without antialiasing, which keeps blended edge pixels out of tests that look for one
 * exact colour.
 */
#include "TestSupport.h"

#include <QApplication>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// One application object for the whole test program, made before the first
// test and removed after the last.
class TQtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    // Must come before the QApplication is built, because its constructor picks the platform
    // plugin. A platform set from outside wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must outlive this method.
    static int Argc = 1;
    static char Name[] = "tests";
    static char* Argv[] = {Name, nullptr};
    FApp = new QApplication(Argc, Argv);
  }
  void TearDown() override {
    delete FApp;
    FApp = nullptr;
  }

private:
  QApplication* FApp = nullptr;
};

// The initialiser does the registering. Googletest takes ownership of the environment and deletes
// it.
[[maybe_unused]] const auto* Environment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

QRgb ColourOf(char C) {
  switch (C) {
    case 'M': return qRgb(255, 0, 255);
    case 'W': return qRgb(255, 255, 255);
    case 'K': return qRgb(0, 0, 0);
    case 'B': return qRgb(0, 0, 200);
    case 'b': return qRgb(255, 0, 254);
    case 'g': return qRgb(255, 1, 255);
    case 'r': return qRgb(254, 0, 255);
  }
  ADD_FAILURE() << "unknown picture character " << C;
  return 0;
}

}  // namespace

QImage PictureFromText(const std::vector<std::string>& Rows) {
  const int Height = static_cast<int>(Rows.size());
  // The first row sets the width for all rows: a longer row is cut off, and a shorter one breaks
  // the precondition.
  const int Width = Rows.empty() ? 0 : static_cast<int>(Rows[0].size());
  QImage Image(Width, Height, QImage::Format_RGB32);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) Image.setPixel(X, Y, ColourOf(Rows[Y][X]));
  return Image;
}

QRegion RegionFromText(const std::vector<std::string>& Rows) {
  QRegion Region;
  for (int Y = 0; Y < static_cast<int>(Rows.size()); ++Y)
    for (int X = 0; X < static_cast<int>(Rows[Y].size()); ++X)
      if (Rows[Y][X] == '#') Region += QRect(X, Y, 1, 1);
  return Region;
}

std::vector<std::string> RegionToText(const QRegion& Region, int Width, int Height) {
  std::vector<std::string> Rows;
  for (int Y = 0; Y < Height; ++Y) {
    std::string Row;
    for (int X = 0; X < Width; ++X) Row += Region.contains(QPoint(X, Y)) ? '#' : ' ';
    Rows.push_back(Row);
  }
  return Rows;
}

QImage MakeButtonFace(int Width, int Height) {
  QImage Face(Width, Height, QImage::Format_RGB32);
  Face.fill(qRgb(255, 0, 255));
  QPainter Painter(&Face);
  Painter.setRenderHint(QPainter::Antialiasing, false);
  Painter.setPen(Qt::NoPen);
  Painter.setBrush(QColor(90, 110, 160));
  Painter.drawRoundedRect(QRect(0, 3, Width, Height - 6), 12, 12);
  Painter.setBrush(QColor(150, 170, 220));
  Painter.drawRoundedRect(QRect(4, 7, Width - 8, Height - 14), 9, 9);
  return Face;
}

QImage MakeSkinPicture(int Width, int Height) {
  QImage Skin(Width, Height, QImage::Format_RGB32);
  Skin.fill(qRgb(0, 0, 0));
  QPainter Painter(&Skin);
  Painter.setRenderHint(QPainter::Antialiasing, false);
  Painter.setPen(Qt::NoPen);
  QLinearGradient Shade(0, 0, Width, Height);
  Shade.setColorAt(0, QColor(40, 60, 120));
  Shade.setColorAt(1, QColor(200, 180, 90));
  Painter.setBrush(Shade);
  Painter.drawEllipse(QRect(2, 2, Width - 4, Height - 4));
  // The hole gets the same black as the background, so only its position tells the two apart.
  Painter.setBrush(QColor(0, 0, 0));
  Painter.drawEllipse(QRect(Width / 2 - 10, Height / 2 - 10, 20, 20));
  return Skin;
}

QImage MakeCheckerboard(int Width, int Height) {
  QImage Board(Width, Height, QImage::Format_RGB32);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) Board.setPixel(X, Y, (X + Y) % 2 ? qRgb(30, 60, 90) : qRgb(255, 0, 255));
  return Board;
}

QRegion VisibleShape(const QWidget& Widget) {
  // QWidget reports an unset mask as an empty region, so empty here means unshaped, not invisible.
  return Widget.mask().isEmpty() ? QRegion(Widget.rect()) : Widget.mask().intersected(Widget.rect());
}

QRect BoxOf(const QImage& Image, QColor Colour) {
  // Starts as a null rectangle, which a union ignores; a colour that does not occur therefore
  // gives a null box.
  QRect Box;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      if (Image.pixelColor(X, Y) == Colour) Box |= QRect(X, Y, 1, 1);
  return Box;
}
