#include "controls/MyButton.h"

#include "platform/Application.h"
#include "platform/Classes.h"
#include "platform/DesignData.h"

#include <QAccessible>
#include <QApplication>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <map>

namespace {
// How far inside the face's outline the focus mark runs: clear of the rim
// the face draws along its edge.
constexpr int kFocusMarkInset = 4;

bool IsClickKey(const QKeyEvent* Event) {
  return Event->key() == Qt::Key_Space || Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
}

// X repeats a held key as a release and a press of the same time stamp,
// and Qt marks them as repeats only when both have already arrived: a key
// held on a message box, which closes at the first press, can reach the
// button beneath as a fresh press and click it on its release (a run
// started without the user pressing anything). So the last release of
// each click key the program saw is kept, wherever it went: a press of the
// same time stamp is a repeat, however it is marked.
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
      if (IsClickKey(Key)) FLastRelease[Key->key()] = Key->timestamp();
    }
    return false;
  }

private:
  std::map<int, quint64> FLastRelease;
};

// What a screen reader meets: a push button named by its caption, whose
// press action clicks it as the mouse does. Without it the button is an
// unnamed "filler" that no one can find.
class TMyButtonAccessible : public QAccessibleWidget {
public:
  explicit TMyButtonAccessible(TMyButton* Button) : QAccessibleWidget(Button, QAccessible::Button) {}

  QString text(QAccessible::Text Kind) const override {
    if (Kind == QAccessible::Name) return QString::fromStdString(Button()->Caption());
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
      Button()->Click();
    else
      QAccessibleWidget::doAction(Action);
  }

private:
  TMyButton* Button() const { return static_cast<TMyButton*>(widget()); }
};

QAccessibleInterface* MyButtonAccessible(const QString&, QObject* Object) {
  if (auto* Button = dynamic_cast<TMyButton*>(Object)) return new TMyButtonAccessible(Button);
  return nullptr;
}
}  // namespace

TMyButton::TMyButton(TComponent* AOwner) : QWidget(dynamic_cast<QWidget*>(AOwner)), TComponent(AOwner) {
  static const bool AccessibleInstalled = (QAccessible::installFactory(MyButtonAccessible), true);
  (void)AccessibleInstalled;
  if (qApp) TKeyReleases::Instance();
  setGeometry(x(), y(), 100, 100);
  // Not ClickFocus: a mouse user's click leaves no focus mark behind.
  setFocusPolicy(Qt::TabFocus);
}

TMyButton::~TMyButton() { SetDestroying(); }

void TMyButton::SetBitmap(const QImage& Value) {
  FBitmap = Value;
  BitmapChanged();
}

void TMyButton::BitmapChanged() {
  if (!FBitmap.isNull() && FBitmap.width() > 0 && FBitmap.height() > 0) {
    setGeometry(x(), y(), FBitmap.width(), FBitmap.height());
    ApplyShape(FBitmap);
    FFace.SetPicture(FBitmap, true);
  } else {
    // An empty picture keeps the size and shape the button had.
    FFace.SetPicture(QImage(), true);
  }
  update();
}

void TMyButton::SetCaption(const std::string& Value) {
  FCaption = Value;
  if (QAccessible::isActive()) {
    QAccessibleEvent Event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&Event);
  }
  repaint();
}

void TMyButton::SetHighlightColor(QColor Value) {
  FHighlightColor = Value;
  repaint();
}

void TMyButton::SetFontColor(QColor Value) {
  FFontColor = Value;
  ButtonFontChanged();
}

void TMyButton::ButtonFontChanged() {
  FTextColor = FFontColor;
  repaint();
}

void TMyButton::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::FontChange) ButtonFontChanged();
  // A button disabled while held never sees its release.
  if (Event->type() == QEvent::EnabledChange && !isEnabled()) Unpress();
  QWidget::changeEvent(Event);
}

void TMyButton::hideEvent(QHideEvent* Event) {
  Unpress();
  QWidget::hideEvent(Event);
}

QRegion TMyButton::CreateShapeRegion(QImage& ABitmap) { return CreateKeyColourRegion(ABitmap); }

void TMyButton::ApplyShape(QImage& ABitmap) {
  if (IsDestroying()) return;
  const QRegion Shape = CreateShapeRegion(ABitmap);
  clearMask();
  SetWidgetShape(this, Shape, ABitmap.size());
}

void TMyButton::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  if (FFace.IsNull() || FFace.Size().width() < width() || FFace.Size().height() < height())
    Painter.fillRect(rect(), clBtnFace);
  if (!FFace.IsNull()) Painter.drawPixmap(0, 0, FFace.ForRatio(devicePixelRatioF()));

  const QString Text = QString::fromStdString(FCaption);
  if (Text.isEmpty()) return;
  Painter.setFont(font());
  const QFontMetrics Metrics(font());
  // Centred on the bitmap, not on the button; C++ division truncates toward
  // zero, so a caption wider than the face starts as far left as it should.
  const int X = (FBitmap.width() - Metrics.horizontalAdvance(Text) + 1) / 2;
  const int Y = (FBitmap.height() - Metrics.height() + 1) / 2;
  Painter.setPen(FHighlightColor);
  Painter.drawText(X, Y + Metrics.ascent(), Text);
  Painter.setPen(FTextColor);
  Painter.drawText(X - 1, Y - 1 + Metrics.ascent(), Text);
  if (hasFocus()) DrawFocusMark(Painter);
}

void TMyButton::DrawFocusMark(QPainter& Painter) const {
  const QRegion Shape = mask().isEmpty() ? QRegion(rect()) : mask();
  const QRect Outline = Shape.boundingRect();
  const QRect Mark = Outline.adjusted(kFocusMarkInset, kFocusMarkInset, -kFocusMarkInset - 1, -kFocusMarkInset - 1);
  if (Mark.width() < 2 || Mark.height() < 2) return;
  // A face whose corners are cut away is rounded: the mark rounds its ends
  // as far as its height allows, so it stays inside the face.
  const bool Rounded = !Shape.contains(Outline.topLeft()) || !Shape.contains(Outline.bottomRight());
  const qreal Radius = Rounded ? std::min(Mark.width(), Mark.height()) / 2.0 : 0;
  Painter.setRenderHint(QPainter::Antialiasing, false);
  Painter.setBrush(Qt::NoBrush);
  // Dark dots on a light line: seen on light and dark faces alike.
  Painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
  Painter.drawRoundedRect(Mark, Radius, Radius);
  Painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
  Painter.drawRoundedRect(Mark, Radius, Radius);
}

void TMyButton::focusInEvent(QFocusEvent* Event) {
  update();
  QWidget::focusInEvent(Event);
}

void TMyButton::focusOutEvent(QFocusEvent* Event) {
  // A key held down as the focus leaves is never released here.
  if (FClickKey != 0) {
    FClickKey = 0;
    Unpress();
  }
  update();
  QWidget::focusOutEvent(Event);
}

void TMyButton::MoveUpLeft() { move(x() - 1, y() - 1); }

void TMyButton::MoveDownRight() { move(x() + 1, y() + 1); }

void TMyButton::Press() {
  if (FPressed) return;
  FPressed = true;
  MoveDownRight();
}

void TMyButton::Unpress() {
  FClickArmed = false;
  FClickKey = 0;
  if (!FPressed) return;
  FPressed = false;
  MoveUpLeft();
}

bool TMyButton::OverButton(const QPoint& Pos) const {
  if (!rect().contains(Pos)) return false;
  return mask().isEmpty() || mask().contains(Pos);
}

void TMyButton::mousePressEvent(QMouseEvent* Event) {
  Press();
  if (Event->button() == Qt::LeftButton) FClickArmed = true;
  Event->accept();
}

void TMyButton::mouseDoubleClickEvent(QMouseEvent* Event) {
  // The second press of a double click moves the button like any press,
  // but its release is no second click.
  Press();
  if (Event->button() == Qt::LeftButton) FClickArmed = false;
  Event->accept();
}

void TMyButton::mouseReleaseEvent(QMouseEvent* Event) {
  Event->accept();
  bool Click = false;
  if (Event->button() == Qt::LeftButton) {
    Click = FClickArmed && OverButton(Event->position().toPoint());
    FClickArmed = false;
  }
  if (Click && !RaiseClick()) return;
  if (Event->buttons() == Qt::NoButton) Unpress();
}

bool TMyButton::RaiseClick() {
  if (!OnClick) return true;
  // The handler runs with the button still down; it may show a modal
  // window, or even destroy the button.
  QPointer<TMyButton> Self(this);
  Application().Invoke([this] { OnClick(this); });
  return !Self.isNull();
}

void TMyButton::Click() {
  if (isEnabled() && isVisible()) RaiseClick();
}

// Enter and Space work as the left mouse button: down on the press, the
// click and up again on the release, so a key pressed in another window
// (a message box closed by it) and released here clicks nothing.
void TMyButton::keyPressEvent(QKeyEvent* Event) {
  if (!IsClickKey(Event) || (Event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QWidget::keyPressEvent(Event);
    return;
  }
  Event->accept();
  if (Event->isAutoRepeat() || FClickKey != 0 || TKeyReleases::Instance().Repeated(Event)) return;
  Press();
  FClickArmed = true;
  FClickKey = Event->key();
}

void TMyButton::keyReleaseEvent(QKeyEvent* Event) {
  if (!IsClickKey(Event)) {
    QWidget::keyReleaseEvent(Event);
    return;
  }
  Event->accept();
  if (Event->isAutoRepeat() || Event->key() != FClickKey) return;
  const bool Click = FClickArmed;
  FClickArmed = false;
  FClickKey = 0;
  if (Click && !RaiseClick()) return;
  Unpress();
}

void TMyButton::DefineProperties(TFiler& Filer) {
  TComponent::DefineProperties(Filer);
  Filer.DefineBinaryProperty(
      "Bitmap",
      [this](TStream& Stream) {
        std::string Bytes(static_cast<size_t>(Stream.Remaining()), '\0');
        Stream.ReadBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
        SetBitmap(LoadBitmapFromBmp(Bytes, Name().empty() ? "button" : Name()));
      },
      [this](TStream& Stream) {
        const std::string Bytes = SaveBitmapToBmp(FBitmap);
        Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
      },
      !FBitmap.isNull() && FBitmap.width() > 0 && FBitmap.height() > 0);
}
