#pragma once
// Colours, text alignment, 24-bit bitmaps and picture-shaped windows: the
// small part of the classic graphics library that the skinned windows and
// their controls share.

#include <QColor>
#include <QFont>
#include <cstdint>
#include <QImage>
#include <memory>
#include <QPixmap>
#include <QRegion>
#include <QSize>
#include <string>

class QWidget;

// The classic named colours. clBtnFace and clWindowText stand for the
// system colours of the desktop these windows were drawn for.
inline const QColor clBlack(0, 0, 0);
inline const QColor clMaroon(128, 0, 0);
inline const QColor clGreen(0, 128, 0);
inline const QColor clOlive(128, 128, 0);
inline const QColor clNavy(0, 0, 128);
inline const QColor clPurple(128, 0, 128);
inline const QColor clTeal(0, 128, 128);
inline const QColor clGray(128, 128, 128);
inline const QColor clSilver(192, 192, 192);
inline const QColor clRed(255, 0, 0);
inline const QColor clLime(0, 255, 0);
inline const QColor clYellow(255, 255, 0);
inline const QColor clBlue(0, 0, 255);
inline const QColor clFuchsia(255, 0, 255);
inline const QColor clAqua(0, 255, 255);
inline const QColor clWhite(255, 255, 255);
inline const QColor clBtnFace(240, 240, 240);
inline const QColor clWindowText(0, 0, 0);

// The windows' classic face, "MS Sans Serif" (DejaVu Sans here), PixelSize
// pixels high.
inline QFont ClassicFont(int PixelSize, bool Bold = false) {
  QFont Font("MS Sans Serif");
  Font.setPixelSize(PixelSize);
  Font.setBold(Bold);
  return Font;
}

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// A 24-bit bitmap is three bytes a pixel in the order blue, green, red.
constexpr QImage::Format pf24bit = QImage::Format_BGR888;

// Converts Bitmap to 24 bits a pixel in place (alpha is dropped).
void ConvertTo24Bit(QImage& Bitmap);

// The picture's pixels less every pixel of its top-left colour, compared
// byte for byte after conversion to 24 bits (Bitmap is converted in place).
// The key colour comes from the top row only. An empty picture gives an
// empty region.
QRegion CreateKeyColourRegion(QImage& Bitmap);

// The X server takes at most about 32 000 rectangles in one shape request;
// a window given more silently vanishes and lets every click through.
constexpr int MaxShapeRects = 30000;

// False on Wayland, whose compositors take no window shapes; a widget's mask
// there only decides which clicks the window takes.
bool WindowSystemHasShapes();

// Gives Widget the outline Shape, where Bounds is the size of the picture
// it was built from. An empty shape hides the whole widget (Qt reads an
// empty mask as "no mask"); a shape over the rectangle bound falls back to
// the full rectangle, with a warning, so the window stays usable.
void SetWidgetShape(QWidget* Widget, const QRegion& Shape, const QSize& Bounds);

// The picture as a window shaped by CreateKeyColourRegion shows it on a
// screen of Ratio device pixels a picture pixel: smoothly enlarged, without
// the key colour. The window system scales the shape block by block (device
// pixel d lies in picture pixel d / Ratio); exactly the device pixels inside
// that scaled shape are opaque, and their colours blend only the picture's
// visible pixels, so the key colour never tints the outline. Everything else
// is transparent. At a ratio of 1 the visible pixels keep their colours.
// The result carries Ratio as its device pixel ratio.
QImage ScaleKeyedPicture(const QImage& Bitmap, qreal Ratio);

// A picture kept ready to draw at the device pixel ratio of where it is
// drawn; the scaled copy is made once for each new ratio. Keyed pictures
// (a window's or button's outline) are scaled with ScaleKeyedPicture, the
// others only smoothly. Without window shapes a keyed picture draws its
// outline itself, its key colour transparent, at any ratio.
class TScaledPixmap {
public:
  void SetPicture(const QImage& Picture, bool Keyed);
  // Draws Other's picture, the copies for the screen made once for both
  // (the skinned windows share one picture, 64 MiB a copy at 4096 pixels a
  // side); until either is given a picture of its own.
  void Share(const TScaledPixmap& Other) { FState = Other.FState; }
  bool IsNull() const { return FState->Picture.isNull(); }
  // The logical size, whatever the ratio.
  QSize Size() const { return FState->Picture.size(); }
  const QPixmap& ForRatio(qreal Ratio);

private:
  struct TState {
    QImage Picture;
    bool Keyed = false;
    QPixmap Pixmap;
    qreal Ratio = 0;
  };
  std::shared_ptr<TState> FState = std::make_shared<TState>();
};

// In-memory BMP file images, the form in which a face bitmap travels in the
// design data. Saving always writes an uncompressed 24-bit BMP; loading
// accepts any BMP the image reader knows and returns it 24-bit. A damaged
// image raises EReadError naming What.
std::string SaveBitmapToBmp(const QImage& Bitmap);
QImage LoadBitmapFromBmp(const std::string& Bytes, const std::string& What);
