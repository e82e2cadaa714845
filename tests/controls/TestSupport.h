#pragma once
// Pictures and helpers shared by the control and skinned-window tests.

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <string>
#include <vector>

// A picture drawn as text, one character a pixel:
//   M magenta (255, 0, 255)   W white   K black   B blue
//   b, g, r  magenta with its blue, green or red byte one off
QImage PictureFromText(const std::vector<std::string>& Rows);
// '#' marks a pixel inside the region.
QRegion RegionFromText(const std::vector<std::string>& Rows);
std::vector<std::string> RegionToText(const QRegion& Region, int Width, int Height);

inline bool SameRegion(const QRegion& A, const QRegion& B) { return A.xored(B).isEmpty(); }

// The installer's kind of button face: a rounded bar on magenta, the three
// top and bottom rows and the corners cut away.
QImage MakeButtonFace(int Width = 106, int Height = 53);
// A skin-like picture: an ellipse of shaded content with a hole, on a key
// colour that is the top-left pixel.
QImage MakeSkinPicture(int Width = 320, int Height = 240);
// Alternating key and content pixels: the worst case for a window shape.
QImage MakeCheckerboard(int Width, int Height);

// The bounding box of the pixels of one colour.
QRect BoxOf(const QImage& Image, QColor Colour);

// The region the window system would use: the widget's mask, or its whole
// rectangle without one.
QRegion VisibleShape(const QWidget& Widget);
