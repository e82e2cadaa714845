#pragma once
// The base of the controls the installer draws itself: a rectangle on its
// parent window that paints through a canvas and hears the mouse, the keys,
// the focus and its own changes. On the Qt side a control is the widget it
// stands for; the code above the platform layer uses only the names below.

#include "platform/Canvas.h"
#include "platform/Component.h"
#include "platform/Geometry.h"
#include "platform/Graphics.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle, mbOther };

// Keys and buttons held with a mouse or key event.
enum TShiftFlag : uint32_t {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssMeta = 1u << 3,
  // Another modifier the window system knows (a group switch).
  ssOtherModifier = 1u << 4,
  ssLeft = 1u << 5,
  ssRight = 1u << 6,
  ssMiddle = 1u << 7,
  ssOtherButton = 1u << 8,
  // The key is one of the numeric keypad's.
  ssKeypad = 1u << 9,
  // The press is the second of a double click.
  ssDouble = 1u << 10,
};
using TShiftState = uint32_t;
constexpr TShiftState ssModifiers = ssShift | ssAlt | ssCtrl | ssMeta | ssOtherModifier;
constexpr TShiftState ssButtons = ssLeft | ssRight | ssMiddle | ssOtherButton;

// The keys a control tells apart; the main keyboard's Enter is vkReturn,
// the keypad's vkEnter.
enum TKey : uint8_t { vkOther, vkReturn, vkEnter, vkSpace, vkEscape, vkTab };

// What a screen reader is told a control is.
enum TAccessibleRole : uint8_t { arDefault, arPushButton };

class TCustomControl : public QWidget, public TComponent {
public:
  // The control's parent window is its owner when the owner is a window or
  // a control.
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;

  // Whether Owner can hold a control.
  static bool CanHost(const TComponent* Owner);

  int Left() const { return x(); }
  int Top() const { return y(); }
  int Width() const { return width(); }
  int Height() const { return height(); }
  TSize Size() const { return size(); }
  // (0, 0, Width, Height).
  TRect ClientRect() const { return rect(); }
  void SetLeft(int Value) { move(Value, y()); }
  void SetTop(int Value) { move(x(), Value); }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) { setGeometry(ALeft, ATop, AWidth, AHeight); }
  void SetBounds(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }

  bool HasParent() const { return parentWidget() != nullptr; }
  // The parent's (0, 0, width, height); empty without a parent.
  TRect ParentClientRect() const;

  bool Visible() const { return isVisible(); }
  bool Enabled() const { return isEnabled(); }
  bool Focused() const { return hasFocus(); }
  // Shown whenever its window is.
  bool VisibleInWindow() const { return parentWidget() ? isVisibleTo(parentWidget()) : isVisible(); }
  // Where the control stands on its parent.
  TRect BoundsRect() const { return geometry(); }

  // Paints the changed part soon, or (Repaint) at once.
  void Invalidate() { update(); }
  void Invalidate(const TRect& R) { update(QRect(R)); }
  void Repaint() { repaint(); }
  // Moves the pixels on the screen by (DX, DY); only the uncovered strip is
  // painted.
  void ScrollBy(int DX, int DY) { scroll(DX, DY); }

  // The control's outline: an empty region is no outline (the whole
  // rectangle), Bounds the size of the picture it came from.
  void SetShape(const TRegion& Shape, TSize Bounds);
  TRegion Shape() const;

  // Device pixels a logical pixel where the control is shown.
  double PixelRatio() const { return devicePixelRatioF(); }
  // The background colour of the control's window.
  TColor BackgroundColor() const;
  // The control's font becomes its present font with Value's set fields.
  void SetFont(const TFont& Value) { setFont(Value.AppliedTo(font())); }
  // The control's font: its line height, and the extent of a text as the
  // canvas's DrawText with dtCalcRect measures it.
  int TextHeight() const;
  TRect MeasureText(const TRect& Box, uint32_t Flags, const std::string& Text) const;
  // Draws into Layer in the control's font; see TCanvas.
  void PaintLayer(TLayer& Layer, TSize LayerSize, TPoint Origin, const std::function<void(TCanvas&)>& Draw) const;

protected:
  // Tab reaches the control; a click does not take the focus.
  void SetTabStop(bool Value);
  // Presses on the control go to the window beneath it.
  void SetMouseTransparent(bool Value);
  // The control paints every pixel of what it is asked to paint, so
  // nothing beneath it needs drawing first (and scrolling moves pixels).
  void SetOpaque(bool Value);
  // ParentResized runs whenever the parent's size changes.
  void WatchParentSize();

  void SetAccessibleRole(TAccessibleRole Value) { FAccessibleRole = Value; }
  // What a screen reader calls a control of the default role.
  void SetAccessibleName(const std::string& Value) { setAccessibleName(QString::fromStdString(Value)); }

public:
  TAccessibleRole AccessibleRole() const { return FAccessibleRole; }

protected:
  // A screen reader's name and press action for arPushButton.
  virtual std::string AccessibleName() const { return Name(); }
  virtual void AccessiblePress() {}
  // Tells a screen reader that AccessibleName changed.
  void AccessibleNameChanged();

  virtual void Paint(TCanvas& Canvas, const TRect& Dirty) {
    (void)Canvas;
    (void)Dirty;
  }
  // True when the control took the event; otherwise it goes on to the
  // parent as the window system passes it on. Shift holds the buttons
  // still down after a release.
  virtual bool MouseDown(TMouseButton Button, TShiftState Shift, TPoint At);
  virtual bool MouseUp(TMouseButton Button, TShiftState Shift, TPoint At);
  // AutoRepeat: the window system repeats a held key (also when it has
  // not marked the press as a repeat, see Controls.cpp).
  virtual bool KeyDown(TKey Key, TShiftState Shift, bool AutoRepeat);
  virtual bool KeyUp(TKey Key, TShiftState Shift, bool AutoRepeat);
  virtual void DoEnter() {}
  virtual void DoExit() {}
  virtual void FontChanged() {}
  virtual void EnabledChanged() {}
  virtual void Hidden() {}
  virtual void Resized() {}
  virtual void ParentResized() {}

private:
  friend class TControlAccessible;
  void paintEvent(QPaintEvent* Event) final;
  void mousePressEvent(QMouseEvent* Event) final;
  void mouseDoubleClickEvent(QMouseEvent* Event) final;
  void mouseReleaseEvent(QMouseEvent* Event) final;
  void keyPressEvent(QKeyEvent* Event) final;
  void keyReleaseEvent(QKeyEvent* Event) final;
  void focusInEvent(QFocusEvent* Event) final;
  void focusOutEvent(QFocusEvent* Event) final;
  void changeEvent(QEvent* Event) final;
  void hideEvent(QHideEvent* Event) final;
  void resizeEvent(QResizeEvent* Event) final;
  bool eventFilter(QObject* Watched, QEvent* Event) final;

  TAccessibleRole FAccessibleRole = arDefault;
};

// Tells whether a control still exists after a handler ran that may have
// destroyed it.
class TControlRef {
public:
  explicit TControlRef(TCustomControl* Control) : FControl(Control) {}
  bool Alive() const { return !FControl.isNull(); }

private:
  QPointer<QWidget> FControl;
};

// A timer of a control: OnTimer runs every Interval milliseconds while it is
// enabled. On the Qt side it is the timer it stands for.
class TTimer : public QTimer {
public:
  TTimer();
  uint32_t Interval() const { return static_cast<uint32_t>(interval()); }
  void SetInterval(uint32_t Value);
  bool Enabled() const { return isActive(); }
  void SetEnabled(bool Value);
  // Short periods kept to the millisecond.
  void SetPrecise(bool Value);
  std::function<void()> OnTimer;
};
