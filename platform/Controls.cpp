#include "platform/Controls.h"

#include "platform/QtInput.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <map>

// What a screen reader meets for a push button: named by the control,
// whose press action clicks it as the mouse does. Without it the control is
// an unnamed "filler" that no one can find.
class TControlAccessible : public QAccessibleWidget {
public:
  explicit TControlAccessible(TCustomControl* Control) : QAccessibleWidget(Control, QAccessible::Button) {}

  QString text(QAccessible::Text Kind) const override {
    if (Kind == QAccessible::Name) return QString::fromStdString(Control()->AccessibleName());
    return QAccessibleWidget::text(Kind);
  }
  QAccessible::State state() const override {
    QAccessible::State State = QAccessibleWidget::state();
    State.focusable = true;
    return State;
  }
  QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }
  void doAction(const QString& Action) override {
    if (Action == pressAction())
      Control()->AccessiblePress();
    else
      QAccessibleWidget::doAction(Action);
  }

private:
  TCustomControl* Control() const { return static_cast<TCustomControl*>(widget()); }
};

namespace {
// X repeats a held key as a release and a press of the same time stamp,
// and Qt marks them as repeats only when both have already arrived: a key
// held on a message box, which closes at the first press, can reach the
// control beneath as a fresh press (a button clicked on its release, a run
// started without the user pressing anything). So the last release of
// each key the program saw is kept, wherever it went: a press of the same
// time stamp is a repeat, however it is marked.
class TKeyReleases : public QObject {
public:
  static TKeyReleases& Instance() {
    static TKeyReleases* Keys = [] {
      auto* K = new TKeyReleases;
      qApp->installEventFilter(K);
      return K;
    }();
    return *Keys;
  }
  bool Repeated(const QKeyEvent* Event) const {
    const auto Found = FLastRelease.find(Event->key());
    // Only the window system's own key events are judged: those made up
    // inside the program (tests, input methods) carry no key code and no
    // time of their own.
    return Event->nativeScanCode() != 0 && Found != FLastRelease.end() && Found->second == Event->timestamp();
  }

protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::KeyRelease) {
      const auto* Key = static_cast<QKeyEvent*>(Event);
      FLastRelease[Key->key()] = Key->timestamp();
    }
    return false;
  }

private:
  std::map<int, quint64> FLastRelease;
};

QAccessibleInterface* ControlAccessible(const QString&, QObject* Object) {
  auto* Control = dynamic_cast<TCustomControl*>(Object);
  if (Control && Control->AccessibleRole() == arPushButton) return new TControlAccessible(Control);
  return nullptr;
}

TMouseButton ButtonOf(const QMouseEvent* Event) {
  switch (Event->button()) {
    case Qt::LeftButton: return mbLeft;
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbOther;
  }
}

}  // namespace

TShiftState ModifierState(Qt::KeyboardModifiers Modifiers) {
  TShiftState Shift = 0;
  if (Modifiers & Qt::ShiftModifier) Shift |= ssShift;
  if (Modifiers & Qt::AltModifier) Shift |= ssAlt;
  if (Modifiers & Qt::ControlModifier) Shift |= ssCtrl;
  if (Modifiers & Qt::MetaModifier) Shift |= ssMeta;
  if (Modifiers & Qt::GroupSwitchModifier) Shift |= ssOtherModifier;
  if (Modifiers & Qt::KeypadModifier) Shift |= ssKeypad;
  return Shift;
}

TShiftState MouseState(const QMouseEvent* Event) {
  TShiftState Shift = ModifierState(Event->modifiers());
  const Qt::MouseButtons Buttons = Event->buttons();
  if (Buttons & Qt::LeftButton) Shift |= ssLeft;
  if (Buttons & Qt::RightButton) Shift |= ssRight;
  if (Buttons & Qt::MiddleButton) Shift |= ssMiddle;
  if (Buttons & ~(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)) Shift |= ssOtherButton;
  return Shift;
}

TKey KeyOf(const QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Return: return vkReturn;
    case Qt::Key_Enter: return vkEnter;
    case Qt::Key_Space: return vkSpace;
    case Qt::Key_Escape: return vkEscape;
    case Qt::Key_Tab: return vkTab;
    default: return vkOther;
  }
}

TCustomControl::TCustomControl(TComponent* AOwner) : QWidget(dynamic_cast<QWidget*>(AOwner)), TComponent(AOwner) {
  static const bool AccessibleInstalled = (QAccessible::installFactory(ControlAccessible), true);
  (void)AccessibleInstalled;
  if (qApp) TKeyReleases::Instance();
}

TCustomControl::~TCustomControl() = default;

bool TCustomControl::CanHost(const TComponent* Owner) { return dynamic_cast<const QWidget*>(Owner) != nullptr; }

TRect TCustomControl::ParentClientRect() const { return parentWidget() ? TRect(parentWidget()->rect()) : TRect(); }

void TCustomControl::SetShape(const TRegion& Shape, TSize Bounds) {
  clearMask();
  SetWidgetShape(this, Shape, Bounds);
}

TRegion TCustomControl::Shape() const { return mask(); }

TColor TCustomControl::BackgroundColor() const { return palette().window().color(); }

int TCustomControl::TextHeight() const { return QFontMetrics(font()).height(); }

TRect TCustomControl::MeasureText(const TRect& Box, uint32_t Flags, const std::string& Text) const {
  return MeasureDrawText(font(), Box, Flags, Text);
}

void TCustomControl::PaintLayer(TLayer& Layer, TSize LayerSize, TPoint Origin,
                                const std::function<void(TCanvas&)>& Draw) const {
  TCanvas Canvas(Layer, LayerSize, devicePixelRatioF(), font(), Origin);
  Draw(Canvas);
}

void TCustomControl::SetTabStop(bool Value) { setFocusPolicy(Value ? Qt::TabFocus : Qt::NoFocus); }

void TCustomControl::SetMouseTransparent(bool Value) { setAttribute(Qt::WA_TransparentForMouseEvents, Value); }

void TCustomControl::SetOpaque(bool Value) { setAttribute(Qt::WA_OpaquePaintEvent, Value); }

void TCustomControl::WatchParentSize() {
  if (parentWidget()) parentWidget()->installEventFilter(this);
}

void TCustomControl::AccessibleNameChanged() {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent Event(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&Event);
}

bool TCustomControl::MouseDown(TMouseButton, TShiftState, TPoint) { return false; }
bool TCustomControl::MouseUp(TMouseButton, TShiftState, TPoint) { return false; }
bool TCustomControl::KeyDown(TKey, TShiftState, bool) { return false; }
bool TCustomControl::KeyUp(TKey, TShiftState, bool) { return false; }

void TCustomControl::paintEvent(QPaintEvent* Event) {
  QPainter Painter(this);
  TCanvas Canvas(Painter);
  Paint(Canvas, Event->rect());
}

void TCustomControl::mousePressEvent(QMouseEvent* Event) {
  if (MouseDown(ButtonOf(Event), MouseState(Event), Event->position().toPoint()))
    Event->accept();
  else
    QWidget::mousePressEvent(Event);
}

void TCustomControl::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (MouseDown(ButtonOf(Event), MouseState(Event) | ssDouble, Event->position().toPoint()))
    Event->accept();
  else
    QWidget::mousePressEvent(Event);
}

void TCustomControl::mouseReleaseEvent(QMouseEvent* Event) {
  if (MouseUp(ButtonOf(Event), MouseState(Event), Event->position().toPoint()))
    Event->accept();
  else
    QWidget::mouseReleaseEvent(Event);
}

void TCustomControl::keyPressEvent(QKeyEvent* Event) {
  const bool Repeat = Event->isAutoRepeat() || (qApp && TKeyReleases::Instance().Repeated(Event));
  if (KeyDown(KeyOf(Event), ModifierState(Event->modifiers()), Repeat))
    Event->accept();
  else
    QWidget::keyPressEvent(Event);
}

void TCustomControl::keyReleaseEvent(QKeyEvent* Event) {
  if (KeyUp(KeyOf(Event), ModifierState(Event->modifiers()), Event->isAutoRepeat()))
    Event->accept();
  else
    QWidget::keyReleaseEvent(Event);
}

void TCustomControl::focusInEvent(QFocusEvent* Event) {
  DoEnter();
  QWidget::focusInEvent(Event);
}

void TCustomControl::focusOutEvent(QFocusEvent* Event) {
  DoExit();
  QWidget::focusOutEvent(Event);
}

void TCustomControl::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  if (Event->type() == QEvent::FontChange)
    FontChanged();
  else if (Event->type() == QEvent::EnabledChange)
    EnabledChanged();
}

void TCustomControl::hideEvent(QHideEvent* Event) {
  Hidden();
  QWidget::hideEvent(Event);
}

void TCustomControl::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  Resized();
}

bool TCustomControl::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == parentWidget() && Event->type() == QEvent::Resize) ParentResized();
  return QWidget::eventFilter(Watched, Event);
}

TTimer::TTimer() {
  QObject::connect(this, &QTimer::timeout, this, [this] {
    if (OnTimer) OnTimer();
  });
}

void TTimer::SetInterval(uint32_t Value) { setInterval(static_cast<int>(std::min<uint32_t>(Value, INT32_MAX))); }

void TTimer::SetEnabled(bool Value) {
  if (Value)
    start();
  else
    stop();
}

void TTimer::SetPrecise(bool Value) { setTimerType(Value ? Qt::PreciseTimer : Qt::CoarseTimer); }
