#include "platform/Forms.h"

#include "platform/Application.h"
#include "platform/DesignData.h"
#include "platform/QtInput.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QMetaObject>
#include <QPalette>
#include <QTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {
// A screen reader meets each window as a window (a frame) named by its
// title; a plain QWidget would pass for an unnamed filler.
class TFormAccessible : public QAccessibleWidget {
public:
  explicit TFormAccessible(QWidget* Form) : QAccessibleWidget(Form, QAccessible::Window) {}
  QString text(QAccessible::Text Kind) const override {
    if (Kind == QAccessible::Name) return widget()->windowTitle();
    return QAccessibleWidget::text(Kind);
  }
};

QAccessibleInterface* FormAccessible(const QString&, QObject* Object) {
  auto* Form = dynamic_cast<TForm*>(Object);
  if (Form && Form->isWindow()) return new TFormAccessible(Form);
  return nullptr;
}
}  // namespace

TForm::TForm(TComponent* AOwner) : QWidget(nullptr), TComponent(AOwner) {
  static const bool AccessibleInstalled = (QAccessible::installFactory(FormAccessible), true);
  (void)AccessibleInstalled;
}

TForm::~TForm() {
  SetDestroying();
  // Owned controls are also Qt children; destroying them here, before
  // QWidget's destructor, detaches them from us first.
  DestroyComponents();
}

void TForm::SetCaption(const std::string& Value) {
  FCaption = Value;
  setWindowTitle(QString::fromStdString(Value));
}

void TForm::FinishCreate(TDesignData* Data) {
  // The window system, the task bar and screen readers know every window
  // of the installer by the application title; the design's caption (an
  // inner name like "frmInstall", or none) stays the window's Caption. The
  // window's name is its X role, by which a window can be told from its
  // siblings of the same title (tests, window-manager rules).
  if (!Application().Title().empty()) setWindowTitle(QString::fromStdString(Application().Title()));
  setWindowRole(QString::fromStdString(Name()));
  BeginLoading();
  if (Data) ReadComponentDesign(*this, *Data);
  for (TComponent* C : Components()) C->Loaded();
  Loaded();
  if (OldCreateOrder && OnCreate) Application().Invoke([this] { OnCreate(this); });
  AfterCreate();
}

void TForm::SetPopupParent(TForm* Value) {
  FPopupParent = Value;
  // X11 only passes the tie on for dialog and tool windows
  // (WM_TRANSIENT_FOR); the window keeps its other flags, a missing frame
  // among them.
  const Qt::WindowType Type = windowType() == Qt::Tool ? Qt::Tool : Qt::Dialog;
  if (Value) setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Type);
}

void TForm::SetBorderStyle(TFormBorderStyle Value) {
  if (Value == bsNone) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Without window shapes the outline is the window's alpha: a
    // translucent window that only the picture, its key colour
    // transparent, fills. The mask still gives the clicks outside the
    // outline to what is behind.
    if (!WindowSystemHasShapes()) setAttribute(Qt::WA_TranslucentBackground);
    return;
  }
  if (Value != bsToolWindow) return;
  // Only the close box: the minimise and maximise hints every new window
  // starts with go.
  setWindowFlags((windowFlags() & Qt::WindowStaysOnTopHint) | Qt::Tool | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(size());
}

void TForm::SetStayOnTop(bool Value) { setWindowFlag(Qt::WindowStaysOnTopHint, Value); }

// X11: no WM_TRANSIENT_FOR.
void TForm::SetIndependent() { setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window); }

void TForm::SetColor(TColor Value) {
  QPalette Colors = palette();
  Colors.setColor(QPalette::Window, Value);
  setPalette(Colors);
}

void TForm::SetColorScheme(TColor Face) { setPalette(QPalette(QColor(Face))); }

void TForm::SetFont(const TFont& Value) { setFont(Value.AppliedTo(font())); }

void TForm::SetShape(const TRegion& Shape, TSize Bounds) { SetWidgetShape(this, Shape, Bounds); }

void TForm::ClearShape() { clearMask(); }

void TForm::SetTabOrder(TComponent* First, TComponent* Second) {
  QWidget::setTabOrder(dynamic_cast<QWidget*>(First), dynamic_cast<QWidget*>(Second));
}

void TForm::FocusFirstControl(const std::function<bool(const TComponent*)>& Skip) {
  if (focusWidget()) return;
  QWidget* First = this;
  for (QWidget* W = nextInFocusChain(); W && W != this; W = W->nextInFocusChain())
    if ((W->focusPolicy() & Qt::TabFocus) && W->isEnabled() && W->isVisibleTo(this) && isAncestorOf(W) &&
        !Skip(dynamic_cast<const TComponent*>(W))) {
      First = W;
      break;
    }
  First->setFocus(Qt::OtherFocusReason);
}

void TForm::PostDelayed(int Milliseconds, std::function<void()> Handler) {
  QTimer::singleShot(Milliseconds, this, std::move(Handler));
}

void TForm::Post(std::function<void()> Handler) {
  QMetaObject::invokeMethod(this, std::move(Handler), Qt::QueuedConnection);
}

namespace {
// Waits for a window's first exposure, then queues the handler and goes.
class TExposureWatch : public QObject {
public:
  TExposureWatch(TForm* Form, QWindow* Native, std::function<void()> Handler)
      : QObject(Form), FForm(Form), FNative(Native), FHandler(std::move(Handler)) {
    Native->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == FNative && Event->type() == QEvent::Expose && FNative->isExposed()) {
      FNative->removeEventFilter(this);
      // Queued, so the window is painted before the handler runs.
      FForm->PostDelayed(0, std::move(FHandler));
      deleteLater();
    }
    return QObject::eventFilter(Watched, Event);
  }

private:
  TForm* FForm;
  QWindow* FNative;
  std::function<void()> FHandler;
};
}  // namespace

bool TForm::PostWhenExposed(std::function<void()> Handler) {
  QWindow* Native = windowHandle();
  if (!Native) return false;
  new TExposureWatch(this, Native, std::move(Handler));
  return true;
}

void TForm::showEvent(QShowEvent* Event) {
  DoShow();
  QWidget::showEvent(Event);
}

void TForm::keyPressEvent(QKeyEvent* Event) {
  if (KeyDown(KeyOf(Event), ModifierState(Event->modifiers()))) {
    Event->accept();
    return;
  }
  QWidget::keyPressEvent(Event);
}

void TForm::mousePressEvent(QMouseEvent* Event) {
  if (!FDragBySurface || Event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(Event);
    return;
  }
  // Not yet a drag: a press and release in place is no move, and starting
  // the system move on the press leaves some window managers stuck in it.
  FDragState = dsPending;
  FDragStart = Event->globalPosition().toPoint();
  FDragOrigin = pos();
  Event->accept();
}

void TForm::mouseMoveEvent(QMouseEvent* Event) {
  if (FDragState == dsNone || !(Event->buttons() & Qt::LeftButton)) {
    FDragState = dsNone;
    QWidget::mouseMoveEvent(Event);
    return;
  }
  Event->accept();
  const QPoint Delta = Event->globalPosition().toPoint() - FDragStart;
  if (FDragState == dsPending) {
    if (Delta.manhattanLength() < QApplication::startDragDistance()) return;
    // The window manager moves the window from here on, and takes the
    // release with it. It counts from where the pointer is now, so the
    // window trails the pointer by the drag distance; moving the window
    // first does not help, as the manager starts from the position it knew
    // and the window jumps back.
    if (windowHandle() && windowHandle()->startSystemMove()) {
      FDragState = dsNone;
      return;
    }
    // No window manager to ask: follow the pointer ourselves.
    FDragState = dsManual;
  }
  move(FDragOrigin + Delta);
}

void TForm::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton && FDragState != dsNone) {
    FDragState = dsNone;
    Event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(Event);
}

namespace {
// The installer's window that was active last; message boxes and other
// programs do not count.
QPointer<TForm> LastActiveForm;
}  // namespace

QPoint CentredPosition(const QRect& Screen, const QSize& Size, const QRect& Kept) {
  QPoint At = Screen.center() - QRect(QPoint(0, 0), Size).center();
  // Per axis: pulled back from the far edge first, then from the near one,
  // so that of a part too large for the screen its top-left shows.
  auto Keep = [](int& Position, int KeptFrom, int KeptTo, int ScreenFrom, int ScreenTo) {
    if (Position + KeptTo > ScreenTo) Position -= Position + KeptTo - ScreenTo;
    if (Position + KeptFrom < ScreenFrom) Position += ScreenFrom - (Position + KeptFrom);
  };
  // The window's own top-left first, where Kept allows it.
  for (const QRect& Part : {QRect(QPoint(0, 0), Size), Kept}) {
    Keep(At.rx(), Part.left(), Part.right(), Screen.left(), Screen.right());
    Keep(At.ry(), Part.top(), Part.bottom(), Screen.top(), Screen.bottom());
  }
  return At;
}

bool TForm::event(QEvent* Event) {
  if (Event->type() == QEvent::Show) {
    FShownSinceActive = true;
  } else if (Event->type() == QEvent::WindowActivate) {
    const bool Counts = FShownSinceActive || LastActiveForm != this;
    FShownSinceActive = false;
    LastActiveForm = this;
    if (Counts && OnActivate) Application().Invoke([this] { OnActivate(this); });
  }
  return QWidget::event(Event);
}

void TForm::Show() {
  if (FPopupParent) {
    // The native windows exist only once asked for; both are needed to tie
    // them, and the tie is made afresh in case Qt recreated either.
    FPopupParent->winId();
    winId();
    windowHandle()->setTransientParent(FPopupParent->windowHandle());
  }
  if ((Position == poDesktopCenter || Position == poScreenCenter) && !isVisible())
    if (const QScreen* Screen = QGuiApplication::primaryScreen())
      move(CentredPosition(Screen->availableGeometry(), size(), QRect(KeptOnScreen())));
  show();
  raise();
  activateWindow();
}

TModalResult TForm::ShowModal() {
  if (FModalLoop) return mrNone;  // already showing modally
  if (Application().Terminated()) return mrCancel;
  FModalResult = mrNone;
  setWindowModality(Qt::ApplicationModal);
  Show();
  QEventLoop Loop;
  FModalLoop = &Loop;
  Application().BeginModal();
  if (FModalResult == mrNone) Loop.exec(QEventLoop::DialogExec);
  FModalLoop = nullptr;
  hide();
  setWindowModality(Qt::NonModal);
  if (FModalResult == mrNone) FModalResult = mrCancel;  // the program is ending
  Application().EndModal();
  return FModalResult;
}

void TForm::SetModalResult(TModalResult Value) {
  if (FModalLoop && FModalResult != mrNone) return;
  FModalResult = Value;
  if (FModalLoop && Value != mrNone) FModalLoop->exit();
}

void TForm::closeEvent(QCloseEvent* Event) {
  TCloseAction Action = caHide;
  if (OnClose) Application().Invoke([&] { OnClose(this, Action); });
  if (Action == caNone) {
    Event->ignore();
    return;
  }
  Event->accept();
  if (FModalLoop) {
    SetModalResult(mrCancel);
  } else if (Application().MainForm() == this) {
    Application().Terminate();
  }
}
