#include "platform/Forms.h"

#include "platform/Application.h"
#include "platform/DesignData.h"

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
  // X11 only passes the tie on for dialog windows (WM_TRANSIENT_FOR); the
  // window keeps its other flags, a missing frame among them.
  if (Value) setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
}

void TForm::Show() {
  if (FPopupParent) {
    // The native windows exist only once asked for; both are needed to tie
    // them, and the tie is made afresh in case Qt recreated either.
    FPopupParent->winId();
    winId();
    windowHandle()->setTransientParent(FPopupParent->windowHandle());
  }
  if (Position == poDesktopCenter && !isVisible())
    if (const QScreen* Screen = QGuiApplication::primaryScreen())
      move(Screen->availableGeometry().center() - rect().center());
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
