#include "platform/Canvas.h"

#include "platform/FastDIB.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPixmap>

namespace {
int QtTextFlags(uint32_t Flags) {
  int Result = Qt::AlignTop;
  if (Flags & dtRight)
    Result |= Qt::AlignRight;
  else if (Flags & dtCenter)
    Result |= Qt::AlignHCenter;
  else
    Result |= Qt::AlignLeft;
  if (Flags & dtWordBreak) Result |= Qt::TextWordWrap;
  if (Flags & dtExpandTabs) Result |= Qt::TextExpandTabs;
  if (Flags & dtNoClip) Result |= Qt::TextDontClip;
  return Result;
}
}  // namespace

TRect MeasureDrawText(const QFont& Font, const TRect& Box, uint32_t Flags, const std::string& Text) {
  return QFontMetrics(Font).boundingRect(QRect(Box), QtTextFlags(Flags), QString::fromStdString(Text));
}

TLayer::TLayer() = default;
TLayer::~TLayer() = default;

bool TLayer::Empty() const { return !FPixmap || FPixmap->isNull(); }

TSize TLayer::Size() const { return Empty() ? TSize() : TSize(FPixmap->deviceIndependentSize().toSize()); }

void TLayer::Clear() { FPixmap.reset(); }

TCanvas::TCanvas(QPainter& Painter) : FPainter(&Painter) {}

TCanvas::TCanvas(TLayer& Layer, TSize Size, double Ratio, const QFont& Font, TPoint Origin) {
  Layer.FPixmap = std::make_unique<QPixmap>((QSizeF(QSize(Size)) * Ratio).toSize());
  Layer.FPixmap->setDevicePixelRatio(Ratio);
  Layer.FPixmap->fill(Qt::transparent);
  FOwnPainter = std::make_unique<QPainter>(Layer.FPixmap.get());
  FPainter = FOwnPainter.get();
  FPainter->setFont(Font);
  FPainter->translate(-QPoint(Origin));
}

TCanvas::~TCanvas() = default;

void TCanvas::FillRect(const TRect& R, TColor Color) { FPainter->fillRect(QRect(R), QColor(Color)); }

void TCanvas::Draw(int X, int Y, TScaledPixmap& Picture) {
  if (!Picture.IsNull()) FPainter->drawPixmap(X, Y, Picture.ForRatio(FPainter->device()->devicePixelRatioF()));
}

void TCanvas::Draw(int X, int Y, const TLayer& Layer) {
  if (!Layer.Empty()) FPainter->drawPixmap(QPoint(X, Y), *Layer.FPixmap);
}

void TCanvas::Draw(int X, int Y, const TFastDIB& Picture) { Picture.Draw(*FPainter, X, Y); }

int TCanvas::TextWidth(const std::string& Text) const {
  return FPainter->fontMetrics().horizontalAdvance(QString::fromStdString(Text));
}

int TCanvas::TextHeight() const { return FPainter->fontMetrics().height(); }

void TCanvas::TextOut(int X, int Y, const std::string& Text, TColor Color) {
  FPainter->setPen(QColor(Color));
  FPainter->drawText(X, Y + FPainter->fontMetrics().ascent(), QString::fromStdString(Text));
}

void TCanvas::DrawText(const std::string& Text, TRect& R, uint32_t Flags, TColor Color) {
  if (Flags & dtCalcRect) {
    R = MeasureDrawText(FPainter->font(), R, Flags, Text);
    return;
  }
  FPainter->setPen(QColor(Color));
  FPainter->drawText(QRect(R), QtTextFlags(Flags), QString::fromStdString(Text));
}

void TCanvas::DrawFocusOutline(const TRect& R, double Radius) {
  FPainter->setRenderHint(QPainter::Antialiasing, false);
  FPainter->setBrush(Qt::NoBrush);
  FPainter->setPen(QPen(Qt::white, 1, Qt::SolidLine));
  FPainter->drawRoundedRect(QRect(R), Radius, Radius);
  FPainter->setPen(QPen(Qt::black, 1, Qt::DotLine));
  FPainter->drawRoundedRect(QRect(R), Radius, Radius);
}
