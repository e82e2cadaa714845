#pragma once
// A device-independent picture: 24 bits a pixel (blue, green, red), rows
// bottom-up (the first row in memory is the bottom row on screen), every
// row padded to a multiple of 4 bytes. Code that computes pixels writes
// straight into its memory; drawing puts it on a window unscaled.

#include <QImage>
#include <cstdint>
#include <memory>

class QPainter;

// A 3-byte colour as a 24-bit picture stores it.
struct TFColor {
  uint8_t b, g, r;
};
// A colour-table entry: blue, green, red and a fourth byte that stays 0, so
// that an entry can be written as four bytes over a pixel and the next.
struct TFColorA {
  uint8_t b, g, r, a;
};
static_assert(sizeof(TFColor) == 3 && sizeof(TFColorA) == 4);

constexpr TFColor FRGB(uint8_t R, uint8_t G, uint8_t B) { return TFColor{B, G, R}; }

// Spreads Count colour stops evenly over Table[First] .. Table[Last] in
// 16.16 fixed point: an entry within half a step of a stop takes the stop's
// colour, every other entry blends its two neighbouring stops.
void FillColorTable(TFColorA* Table, int First, int Last, const TFColor* Stops, int Count);

class TFastDIB {
public:
  TFastDIB() = default;
  TFastDIB(const TFastDIB&) = delete;
  TFastDIB& operator=(const TFastDIB&) = delete;

  // Only 24 bits a pixel is offered. The size it already has keeps the
  // pixels; any other size re-creates the picture with every byte zero.
  // Sizes below zero, or too large to address, raise Exception.
  void SetSize(int AWidth, int AHeight, int ABpp);
  // Takes the size and format of Other, not its pixels.
  void SetSizeFrom(const TFastDIB& Other);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Bpp() const { return FBpp; }
  // Bytes from one row's start to the next: 3 · Width plus the gap.
  int BytesPerLine() const { return FBytesPerLine; }
  int Gap() const { return FBytesPerLine - 3 * FWidth; }
  // The first byte of the bottom row; null for an empty picture.
  uint8_t* Bits() { return FBits.get(); }
  const uint8_t* Bits() const { return FBits.get(); }
  // The size of the pixel data, rows and gaps.
  size_t Size() const { return static_cast<size_t>(FBytesPerLine) * static_cast<size_t>(FHeight); }

  // Every byte becomes (byte of A + byte of B) div 2. A, B and this picture
  // have the same size and format; this picture may be A or B.
  void Average(const TFastDIB& A, const TFastDIB& B);
  // The same for RowCount memory rows from FirstRow on, so that a picture
  // computed a band of rows at a time is averaged while the band is fresh.
  void Average(const TFastDIB& A, const TFastDIB& B, int FirstRow, int RowCount);
  // Copies the whole picture, unscaled, with its top-left corner at (X, Y).
  void Draw(QPainter& Canvas, int X, int Y) const;

private:
  int FWidth = 0;
  int FHeight = 0;
  int FBpp = 0;
  int FBytesPerLine = 0;
  std::unique_ptr<uint8_t[]> FBits;
  // The picture in the screen's own pixel format, top row first, reused
  // from draw to draw so that drawing a frame allocates nothing.
  mutable QImage FScreenImage;
};
