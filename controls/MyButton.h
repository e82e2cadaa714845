#pragma once
#include "platform/Forms.h"

#include <QColor>
#include <QImage>
#include <QPushButton>

class TMyButton : public QPushButton, public TComponent {
public:
  explicit TMyButton(TComponent* AOwner);
  const QImage& Bitmap() const { return FBitmap; }
  void SetBitmap(const QImage& Value) { FBitmap = Value; }
  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& Value) { setText(QString::fromStdString(Value)); }
  QColor HighlightColor() const { return FHighlightColor; }
  void SetHighlightColor(QColor Value) { FHighlightColor = Value; }
  void SetBounds(int Left, int Top, int Width, int Height) { setGeometry(Left, Top, Width, Height); }
  void SetTop(int Value) { move(x(), Value); }
  void SetLeft(int Value) { move(Value, y()); }
  TNotifyEvent OnClick;

private:
  QImage FBitmap;
  QColor FHighlightColor = Qt::black;
};
