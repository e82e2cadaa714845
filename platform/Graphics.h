#pragma once
// Colours, text alignment, 24-bit bitmaps and picture-shaped windows: the
// small part of the classic graphics library that the skinned windows and
// their controls share.

#include "platform/Geometry.h"

#include <QColor>
#include <QFont>
#include <cstdint>
#include <QImage>
#include <memory>
#include <optional>
#include <QPixmap>
#include <QRegion>
#include <QSize>
#include <string>
#include <vector>

class QWidget;

// A colour as the controls and windows name it: red, green and blue.
struct TColor {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  constexpr TColor() = default;
  constexpr TColor(uint8_t AR, uint8_t AG, uint8_t AB) : R(AR), G(AG), B(AB) {}
  friend constexpr bool operator==(TColor, TColor) = default;

  // The Qt side's conversions (alpha is dropped).
  TColor(const QColor& C)
      : R(static_cast<uint8_t>(C.red())), G(static_cast<uint8_t>(C.green())), B(static_cast<uint8_t>(C.blue())) {}
  operator QColor() const { return QColor(R, G, B); }
  friend bool operator==(TColor A, const QColor& B) { return A == TColor(B); }
};

// The classic named colours. clBtnFace and clWindowText stand for the
// system colours of the desktop these windows were drawn for.
inline constexpr TColor clBlack(0, 0, 0);
inline constexpr TColor clMaroon(128, 0, 0);
inline constexpr TColor clGreen(0, 128, 0);
inline constexpr TColor clOlive(128, 128, 0);
inline constexpr TColor clNavy(0, 0, 128);
inline constexpr TColor clPurple(128, 0, 128);
inline constexpr TColor clTeal(0, 128, 128);
inline constexpr TColor clGray(128, 128, 128);
inline constexpr TColor clSilver(192, 192, 192);
inline constexpr TColor clRed(255, 0, 0);
inline constexpr TColor clLime(0, 255, 0);
inline constexpr TColor clYellow(255, 255, 0);
inline constexpr TColor clBlue(0, 0, 255);
inline constexpr TColor clFuchsia(255, 0, 255);
inline constexpr TColor clAqua(0, 255, 255);
inline constexpr TColor clWhite(255, 255, 255);
inline constexpr TColor clBtnFace(240, 240, 240);
inline constexpr TColor clWindowText(0, 0, 0);

// A typeface and its size and style, as a control or window is given it.
// What is left unset keeps what the control has (its window's font, or the
// desktop's).
struct TFont {
  // The first of them that is installed.
  std::vector<std::string> Families;
  int PixelSize = 0;  // 0: unset
  int PointSize = 0;  // 0: unset
  std::optional<bool> Bold;
  std::optional<bool> Italic;
  // Any monospace face when none of Families is installed.
  bool Monospace = false;

  // The Qt side: Base with the set fields.
  QFont AppliedTo(const QFont& Base) const;
  operator QFont() const { return AppliedTo(QFont()); }
};

// The windows' classic face, "MS Sans Serif" (DejaVu Sans here), PixelSize
// pixels high.
inline TFont ClassicFont(int PixelSize, bool Bold = false) {
  TFont Font;
  Font.Families = {"MS Sans Serif"};
  Font.PixelSize = PixelSize;
  Font.Bold = Bold;
  return Font;
}

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// A 24-bit bitmap is three bytes a pixel in the order blue, green, red.
constexpr QImage::Format pf24bit = QImage::Format_BGR888;

// A picture. On the Qt side it is the image it stands for; the code above
// the platform layer uses only the names below.
class TBitmap : public QImage {
public:
  // What every picture is stored as, so that a routine converting a
  // picture in place takes any of them.
  using TStore = QImage;

  TBitmap() = default;
  TBitmap(const QImage& Image) : QImage(Image) {}
  bool Empty() const { return isNull() || width() <= 0 || height() <= 0; }
  int Width() const { return width(); }
  int Height() const { return height(); }
  TSize Size() const { return size(); }
  // A copy of its own, sharing no pixels.
  TBitmap Copy() const { return copy(); }
};

// A set of pixels: a window's or a control's outline.
class TRegion : public QRegion {
public:
  TRegion() = default;
  TRegion(const QRegion& Region) : QRegion(Region) {}
  explicit TRegion(const TRect& R) : QRegion(QRect(R)) {}
  bool Empty() const { return isEmpty(); }
  bool Contains(TPoint P) const { return contains(QPoint(P)); }
  TRect Bounds() const { return boundingRect(); }
};

// Converts Bitmap to 24 bits a pixel in place (alpha is dropped); true when
// it was not 24 bits before.
bool ConvertTo24Bit(QImage& Bitmap);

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
  TSize Size() const { return FState->Picture.size(); }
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
