#include "platform/Graphics.h"

#include "platform/SysUtils.h"

#include <QByteArray>
#include <QStringList>
#include <QGuiApplication>
#include <QWidget>
#include <QtGlobal>
#include <cstdint>
#include <vector>

QFont TFont::AppliedTo(const QFont& Base) const {
  QFont Font = Base;
  if (Families.size() == 1)
    Font.setFamily(QString::fromStdString(Families.front()));
  else if (!Families.empty()) {
    QStringList Names;
    for (const std::string& Name : Families) Names << QString::fromStdString(Name);
    Font.setFamilies(Names);
  }
  if (Monospace) Font.setStyleHint(QFont::Monospace);
  if (PixelSize > 0) Font.setPixelSize(PixelSize);
  if (PointSize > 0) Font.setPointSize(PointSize);
  if (Bold) Font.setBold(*Bold);
  if (Italic) Font.setItalic(*Italic);
  return Font;
}

bool ConvertTo24Bit(QImage& Bitmap) {
  if (Bitmap.isNull() || Bitmap.format() == pf24bit) return false;
  if (!Bitmap.hasAlphaChannel()) {
    Bitmap = Bitmap.convertToFormat(pf24bit);
    return true;
  }
  // Dropping the alpha byte keeps each pixel's colour; Qt's own conversion
  // would blend it over black and turn a see-through key pixel into
  // another colour.
  const QImage Source = Bitmap.convertToFormat(QImage::Format_ARGB32);
  QImage Result(Source.size(), pf24bit);
  for (int Y = 0; Y < Source.height(); ++Y) {
    const QRgb* From = reinterpret_cast<const QRgb*>(Source.constScanLine(Y));
    uchar* To = Result.scanLine(Y);
    for (int X = 0; X < Source.width(); ++X, To += 3) {
      To[0] = static_cast<uchar>(qBlue(From[X]));
      To[1] = static_cast<uchar>(qGreen(From[X]));
      To[2] = static_cast<uchar>(qRed(From[X]));
    }
  }
  Bitmap = Result;
  return true;
}

QRegion CreateKeyColourRegion(QImage& Bitmap) {
  ConvertTo24Bit(Bitmap);
  const int Width = Bitmap.width();
  const int Height = Bitmap.height();
  if (Width <= 0 || Height <= 0) return QRegion();

  const uchar* Top = Bitmap.constScanLine(0);
  const uchar Blue = Top[0], Green = Top[1], Red = Top[2];

  // Key runs are collected in y-x order, each a maximal run of one row: the
  // banded form QRegion::setRects takes as is. One subtraction of all of
  // them is linear; subtracting them one by one is quadratic and takes
  // seconds on a noisy picture.
  std::vector<QRect> Runs;
  for (int Y = 0; Y < Height; ++Y) {
    const uchar* P = Bitmap.constScanLine(Y);
    int Start = -1;
    for (int X = 0; X < Width; ++X, P += 3) {
      if (P[0] == Blue && P[1] == Green && P[2] == Red) {
        if (Start < 0) Start = X;
      } else if (Start >= 0) {
        Runs.emplace_back(Start, Y, X - Start, 1);
        Start = -1;
      }
    }
    if (Start >= 0) Runs.emplace_back(Start, Y, Width - Start, 1);
  }

  QRegion Shape(0, 0, Width, Height);
  if (Runs.empty()) return Shape;
  QRegion Key;
  Key.setRects(Runs.data(), static_cast<int>(Runs.size()));
  return Shape.subtracted(Key);
}

bool WindowSystemHasShapes() { return !QGuiApplication::platformName().startsWith("wayland"); }

void SetWidgetShape(QWidget* Widget, const QRegion& Shape, const QSize& Bounds) {
  if (Shape.isEmpty()) {
    // A rectangle outside the widget: a mask that is present but shows
    // nothing and takes no input.
    Widget->setMask(QRegion(-1, -1, 1, 1));
    return;
  }
  if (Shape.rectCount() > MaxShapeRects) {
    qWarning("The picture's outline needs %d rectangles, more than the window system takes (%d); "
             "the window keeps its full rectangle.",
             Shape.rectCount(), MaxShapeRects);
    Widget->setMask(QRegion(0, 0, Bounds.width(), Bounds.height()));
    return;
  }
  Widget->setMask(Shape);
}

QImage ScaleKeyedPicture(const QImage& Bitmap, qreal Ratio) {
  QImage Source = Bitmap;
  ConvertTo24Bit(Source);
  const int Width = Source.width();
  const int Height = Source.height();
  if (Width <= 0 || Height <= 0 || !(Ratio > 0)) return QImage();
  const int DeviceWidth = qMax(1, qRound(Width * Ratio));
  const int DeviceHeight = qMax(1, qRound(Height * Ratio));

  const uchar* Top = Source.constScanLine(0);
  const uchar Blue = Top[0], Green = Top[1], Red = Top[2];
  auto IsKey = [&](const uchar* P) { return P[0] == Blue && P[1] == Green && P[2] == Red; };

  // Key pixels weigh nothing in the smoothing: a fully transparent pixel
  // adds nothing to a premultiplied blend.
  QImage Keyed(Width, Height, QImage::Format_ARGB32_Premultiplied);
  if (Keyed.isNull()) return QImage();  // no memory for a picture this large
  for (int Y = 0; Y < Height; ++Y) {
    const uchar* P = Source.constScanLine(Y);
    QRgb* To = reinterpret_cast<QRgb*>(Keyed.scanLine(Y));
    for (int X = 0; X < Width; ++X, P += 3) To[X] = IsKey(P) ? 0 : qRgb(P[2], P[1], P[0]);
  }
  const QImage Smooth =
      Keyed.scaled(DeviceWidth, DeviceHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
          .convertToFormat(QImage::Format_ARGB32_Premultiplied);

  QImage Result(DeviceWidth, DeviceHeight, QImage::Format_ARGB32_Premultiplied);
  if (Smooth.isNull() || Result.isNull()) return QImage();
  for (int Y = 0; Y < DeviceHeight; ++Y) {
    const int SourceY = qMin(Height - 1, static_cast<int>(Y / Ratio));
    const uchar* Row = Source.constScanLine(SourceY);
    const QRgb* Blend = reinterpret_cast<const QRgb*>(Smooth.constScanLine(Y));
    QRgb* To = reinterpret_cast<QRgb*>(Result.scanLine(Y));
    for (int X = 0; X < DeviceWidth; ++X) {
      const uchar* P = Row + 3 * qMin(Width - 1, static_cast<int>(X / Ratio));
      const int Alpha = qAlpha(Blend[X]);
      if (IsKey(P))
        To[X] = 0;
      else if (Alpha == 0)
        To[X] = qRgb(P[2], P[1], P[0]);  // not reached by the blend: the pixel itself
      else
        // Undoing the premultiplication spreads the visible neighbours'
        // weight over the whole pixel.
        To[X] = qRgb((qRed(Blend[X]) * 255 + Alpha / 2) / Alpha, (qGreen(Blend[X]) * 255 + Alpha / 2) / Alpha,
                     (qBlue(Blend[X]) * 255 + Alpha / 2) / Alpha);
    }
  }
  Result.setDevicePixelRatio(Ratio);
  return Result;
}

void TScaledPixmap::SetPicture(const QImage& Picture, bool Keyed) {
  FState = std::make_shared<TState>();
  FState->Picture = Picture;
  FState->Keyed = Keyed;
}

const QPixmap& TScaledPixmap::ForRatio(qreal Ratio) {
  TState& S = *FState;
  if (S.Picture.isNull() || Ratio == S.Ratio) return S.Pixmap;
  S.Ratio = Ratio;
  if (Ratio == 1 && (!S.Keyed || WindowSystemHasShapes())) {
    // The screen's own pixels: the picture as it is; the window's shape
    // cuts the key colour away.
    S.Pixmap = QPixmap::fromImage(S.Picture);
    return S.Pixmap;
  }
  QImage Scaled;
  if (S.Keyed) {
    Scaled = ScaleKeyedPicture(S.Picture, Ratio);
  } else {
    Scaled = S.Picture.scaled(qRound(S.Picture.width() * Ratio), qRound(S.Picture.height() * Ratio),
                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Scaled.setDevicePixelRatio(Ratio);
  }
  if (Scaled.isNull()) {
    // Too large to enlarge in memory: the painter enlarges the picture as
    // it is, in blocks, which still shows it.
    qWarning("The %dx%d picture cannot be enlarged %g times in memory; it is drawn in blocks.",
             S.Picture.width(), S.Picture.height(), Ratio);
    Scaled = S.Picture;
  }
  S.Pixmap = QPixmap::fromImage(Scaled);
  return S.Pixmap;
}

namespace {

void PutU16(std::string& Out, uint16_t V) {
  Out.push_back(static_cast<char>(V & 0xFF));
  Out.push_back(static_cast<char>(V >> 8));
}

void PutU32(std::string& Out, uint32_t V) {
  for (int I = 0; I < 4; ++I) Out.push_back(static_cast<char>((V >> (8 * I)) & 0xFF));
}

}  // namespace

std::string SaveBitmapToBmp(const QImage& Bitmap) {
  QImage Image = Bitmap;
  ConvertTo24Bit(Image);
  const uint32_t Width = static_cast<uint32_t>(Image.width());
  const uint32_t Height = static_cast<uint32_t>(Image.height());
  const uint32_t Stride = (Width * 3 + 3) & ~3u;
  const uint32_t DataSize = Stride * Height;
  const uint32_t HeaderSize = 14 + 40;

  std::string Out;
  Out.reserve(HeaderSize + DataSize);
  Out += "BM";
  PutU32(Out, HeaderSize + DataSize);
  PutU32(Out, 0);
  PutU32(Out, HeaderSize);
  PutU32(Out, 40);
  PutU32(Out, Width);
  PutU32(Out, Height);  // positive: rows stored bottom-up
  PutU16(Out, 1);
  PutU16(Out, 24);
  PutU32(Out, 0);  // BI_RGB
  PutU32(Out, DataSize);
  PutU32(Out, 2835);  // 72 dpi
  PutU32(Out, 2835);
  PutU32(Out, 0);
  PutU32(Out, 0);
  for (uint32_t Row = Height; Row-- > 0;) {
    const char* Line = reinterpret_cast<const char*>(Image.constScanLine(static_cast<int>(Row)));
    Out.append(Line, Width * 3);
    Out.append(Stride - Width * 3, '\0');
  }
  return Out;
}

QImage LoadBitmapFromBmp(const std::string& Bytes, const std::string& What) {
  QImage Image;
  if (Bytes.size() < 2 || Bytes.compare(0, 2, "BM") != 0 ||
      !Image.loadFromData(QByteArray::fromRawData(Bytes.data(), static_cast<qsizetype>(Bytes.size())),
                          "BMP"))
    throw EReadError("The bitmap of \"" + What + "\" is damaged.");
  ConvertTo24Bit(Image);
  return Image;
}
