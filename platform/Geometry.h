#pragma once
// Points, sizes and rectangles in pixels, as the controls and windows above
// the platform layer speak of them. A rectangle runs from its left and top
// edges up to, not including, its right and bottom ones.

#include <algorithm>

#include <QPoint>
#include <QRect>
#include <QSize>

struct TPoint {
  int X = 0;
  int Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(int AX, int AY) : X(AX), Y(AY) {}
  friend constexpr bool operator==(TPoint, TPoint) = default;
  friend constexpr TPoint operator+(TPoint A, TPoint B) { return {A.X + B.X, A.Y + B.Y}; }
  friend constexpr TPoint operator-(TPoint A, TPoint B) { return {A.X - B.X, A.Y - B.Y}; }

  // The Qt side's conversions.
  TPoint(const QPoint& P) : X(P.x()), Y(P.y()) {}
  operator QPoint() const { return {X, Y}; }
};

struct TSize {
  int Width = 0;
  int Height = 0;
  constexpr TSize() = default;
  constexpr TSize(int AWidth, int AHeight) : Width(AWidth), Height(AHeight) {}
  friend constexpr bool operator==(TSize, TSize) = default;

  TSize(const QSize& S) : Width(S.width()), Height(S.height()) {}
  operator QSize() const { return {Width, Height}; }
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(int ALeft, int ATop, int ARight, int ABottom) : Left(ALeft), Top(ATop), Right(ARight), Bottom(ABottom) {}
  constexpr TRect(TPoint TopLeft, TSize Size)
      : Left(TopLeft.X), Top(TopLeft.Y), Right(TopLeft.X + Size.Width), Bottom(TopLeft.Y + Size.Height) {}
  friend constexpr bool operator==(const TRect&, const TRect&) = default;

  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TSize Size() const { return {Width(), Height()}; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(TPoint P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
  // Moved by (DX, DY); grown by the four amounts (negative ones shrink).
  constexpr TRect Offset(int DX, int DY) const { return {Left + DX, Top + DY, Right + DX, Bottom + DY}; }
  constexpr TRect Adjusted(int DLeft, int DTop, int DRight, int DBottom) const {
    return {Left + DLeft, Top + DTop, Right + DRight, Bottom + DBottom};
  }
  // The pixels in both.
  constexpr TRect Intersected(const TRect& Other) const {
    return {std::max(Left, Other.Left), std::max(Top, Other.Top), std::min(Right, Other.Right),
            std::min(Bottom, Other.Bottom)};
  }
  // The smallest rectangle holding both; an empty one adds nothing.
  constexpr TRect United(const TRect& Other) const {
    if (IsEmpty()) return Other;
    if (Other.IsEmpty()) return *this;
    return {std::min(Left, Other.Left), std::min(Top, Other.Top), std::max(Right, Other.Right),
            std::max(Bottom, Other.Bottom)};
  }

  TRect(const QRect& R) : Left(R.x()), Top(R.y()), Right(R.x() + R.width()), Bottom(R.y() + R.height()) {}
  operator QRect() const { return QRect(Left, Top, Width(), Height()); }
};
