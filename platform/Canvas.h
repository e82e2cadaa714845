#pragma once
// What the controls draw with: fills, pictures, text with the classic
// DrawText flags. A canvas lives for one paint of a control or of
// an off-screen layer.

#include "platform/Geometry.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <memory>
#include <string>

class QFont;
class QPainter;
class QPixmap;
class TFastDIB;

// The classic DrawText flags, with their classic values. The vertical
// placement is always the top.
enum TDrawTextFlag : uint32_t {
  dtLeft = 0x0,
  dtCenter = 0x1,
  dtRight = 0x2,
  dtWordBreak = 0x10,
  dtExpandTabs = 0x40,
  dtNoClip = 0x100,
  dtCalcRect = 0x400,
};

// A text's extent as DrawText with dtCalcRect gives it, measured in Font
// (the Qt side's font object) within Box. The Qt side's measuring and
// drawing share it.
TRect MeasureDrawText(const QFont& Font, const TRect& Box, uint32_t Flags, const std::string& Text);

// An off-screen picture with see-through pixels, made for the screen's
// pixel density, to be drawn on a canvas again and again.
class TLayer {
public:
  TLayer();
  ~TLayer();
  TLayer(const TLayer&) = delete;
  TLayer& operator=(const TLayer&) = delete;

  bool Empty() const;
  // The size in logical pixels, whatever the density.
  TSize Size() const;
  // Nothing at all: Empty again.
  void Clear();

private:
  friend class TCanvas;
  std::unique_ptr<QPixmap> FPixmap;
};

class TCanvas {
public:
  // The Qt side: draws through Painter, in Painter's font.
  explicit TCanvas(QPainter& Painter);
  // Starts Layer afresh, Size logical pixels at Ratio device pixels a
  // pixel, every pixel see-through, in Font; Origin is the layer pixel
  // that drawing at (0, 0) reaches.
  TCanvas(TLayer& Layer, TSize Size, double Ratio, const QFont& Font, TPoint Origin);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  void FillRect(const TRect& R, TColor Color);
  // A picture kept for the screen, at the density of this canvas.
  void Draw(int X, int Y, TScaledPixmap& Picture);
  void Draw(int X, int Y, const TLayer& Layer);
  void Draw(int X, int Y, const TFastDIB& Picture);

  // The font's advance for Text, and its line height and ascent.
  int TextWidth(const std::string& Text) const;
  int TextHeight() const;
  // Text in Color, one line, its cell's top-left corner at (X, Y).
  void TextOut(int X, int Y, const std::string& Text, TColor Color);
  // Text in Color within R, placed as Flags say; with dtCalcRect nothing is
  // drawn and R becomes the text's extent.
  void DrawText(const std::string& Text, TRect& R, uint32_t Flags, TColor Color);
  // The focus outline: a light line with dark dots on it, its ends rounded
  // by Radius (0: square corners), one pixel wide and not anti-aliased.
  void DrawFocusOutline(const TRect& R, double Radius);

  // The Qt side's painter, for the platform's own drawing.
  QPainter& Painter() { return *FPainter; }

private:
  QPainter* FPainter;
  std::unique_ptr<QPainter> FOwnPainter;
};
