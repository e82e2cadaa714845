#pragma once
// The installer's push button: drawn entirely from one face bitmap, sized
// and shaped by it (the bitmap's top-left colour is cut out of the button,
// and presses there reach the window behind), with its caption drawn twice
// for a raised look, standing one pixel down and right while pressed.
// Tab reaches it (a click does not take the focus from where it is); while
// it has the focus a dotted outline inside the face shows it, and Enter or
// Space press it as the left mouse button does.

#include "platform/Component.h"
#include <QEventLoop>  // platform/Forms.h compares a QPointer<QEventLoop> inline
#include "platform/Forms.h"
#include "platform/Graphics.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <string>

class QPainter;

class TMyButton : public QWidget, public TComponent {
public:
  // The button's parent widget is its owner when the owner is a widget.
  explicit TMyButton(TComponent* AOwner);
  ~TMyButton() override;

  // The face. Writing copies the picture; a non-empty one gives the button
  // its size and shape. The button keeps it converted to 24 bits.
  const QImage& Bitmap() const { return FBitmap; }
  void SetBitmap(const QImage& Value);

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);

  QColor HighlightColor() const { return FHighlightColor; }
  void SetHighlightColor(QColor Value);

  // The caption's face colour (the colour of the classic font object); the
  // typeface itself is the widget's font.
  QColor FontColor() const { return FFontColor; }
  void SetFontColor(QColor Value);
  QColor TextColor() const { return FTextColor; }

  TNotifyEvent OnClick;
  // Raises OnClick as a finished press does, if the button can be pressed
  // at all (enabled and shown); the window's Escape goes through here.
  void Click();

  int Left() const { return x(); }
  int Top() const { return y(); }
  int Width() const { return width(); }
  int Height() const { return height(); }
  void SetLeft(int Value) { move(Value, y()); }
  void SetTop(int Value) { move(x(), Value); }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) { setGeometry(ALeft, ATop, AWidth, AHeight); }

  void ApplyShape(QImage& ABitmap);
  static QRegion CreateShapeRegion(QImage& ABitmap);

  // The face bitmap travels in the design data as a 24-bit BMP file image.
  void DefineProperties(TFiler& Filer) override;

protected:
  virtual void MoveUpLeft();
  virtual void MoveDownRight();

  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  void BitmapChanged();
  void ButtonFontChanged();
  void Press();
  void Unpress();
  bool OverButton(const QPoint& Pos) const;
  // Runs OnClick; false when the handler destroyed the button.
  bool RaiseClick();
  void DrawFocusMark(QPainter& Painter) const;

  QImage FBitmap;
  TScaledPixmap FFace;
  std::string FCaption;
  QColor FHighlightColor = clBlack;
  QColor FFontColor = clWindowText;
  QColor FTextColor = clBlack;
  // Down one pixel while any mouse button is held on the button.
  bool FPressed = false;
  // A left press (not the second press of a double click) arms the click.
  bool FClickArmed = false;
  // The key (Enter or Space) whose release clicks; 0 while none is held.
  int FClickKey = 0;
};
