#include "platform/Forms.h"

#include "platform/Application.h"
#include "platform/DesignData.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

TForm::TForm(TComponent* AOwner) : QWidget(nullptr), TComponent(AOwner) {}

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
  if (Value != bsToolWindow) return;
  // Only the close box: the minimise and maximise hints every new window
  // starts with go.
  setWindowFlags((windowFlags() & Qt::WindowStaysOnTopHint) | Qt::Tool | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(size());
}

void TForm::SetStayOnTop(bool Value) { setWindowFlag(Qt::WindowStaysOnTopHint, Value); }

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
      move(CentredPosition(Screen->availableGeometry(), size(), KeptOnScreen()));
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
