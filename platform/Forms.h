#pragma once
// The window base. A window's design is C++ code in its constructor that
// creates the components in design order and sets their design values; the
// constructor then calls FinishCreate, which applies the window's design
// data, tells every component it is loaded and, for OldCreateOrder, runs the
// create handler, all still inside the construction.

#include "platform/Component.h"
#include "platform/MessageBoxes.h"

#include <QPointer>
#include <QWidget>
#include <functional>

#include <QEventLoop>
struct TDesignData;

using TNotifyEvent = std::function<void(TComponent* Sender)>;

enum TPosition { poDesigned, poDesktopCenter, poScreenCenter };

// Where a window of Size goes when centred in Screen: a window larger than
// the screen shows its top-left part, and then it is moved as little as
// needed so that Kept (a part of the window, in its own coordinates) is on
// the screen; a Kept larger than the screen shows its top-left part.
QPoint CentredPosition(const QRect& Screen, const QSize& Size, const QRect& Kept);

enum TFormBorderStyle { bsSizeable, bsToolWindow };

// What a close handler decides: caNone keeps the window, caHide closes it.
enum TCloseAction { caNone, caHide };
using TCloseEvent = std::function<void(TComponent* Sender, TCloseAction& Action)>;

class TForm : public QWidget, public TComponent {
public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  bool IsForm() const override { return true; }

  bool OldCreateOrder = true;
  TPosition Position = poDesigned;
  TNotifyEvent OnCreate;
  TCloseEvent OnClose;
  // Runs when the window becomes the installer's active window: when it is
  // shown, and when the user comes back to it from another of the
  // installer's windows. Coming back from a message box, or from another
  // program, is no new activation.
  TNotifyEvent OnActivate;

  // bsToolWindow: a small caption with only a close box, and the window's
  // present size fixed.
  void SetBorderStyle(TFormBorderStyle Value);
  // fsStayOnTop: above every other window.
  void SetStayOnTop(bool Value);

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);

  // Shows the window modally and returns once ModalResult is set (closing
  // the window sets mrCancel).
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  // Inside a modal run the first result set wins: a handler that finishes
  // later cannot overwrite the choice that ended the run.
  void SetModalResult(TModalResult Value);

  void Show();
  void Close() { QWidget::close(); }

  // The window this one belongs to: the window manager keeps it above that
  // window and gives the two one task-bar entry.
  TForm* PopupParent() const { return FPopupParent; }
  void SetPopupParent(TForm* Value);

protected:
  void FinishCreate(TDesignData* Data);
  // Runs after the create handler, at the end of the construction.
  virtual void AfterCreate() {}
  // The part of the window a centred window keeps on the screen, in the
  // window's coordinates: all of it unless a window says otherwise.
  virtual QRect KeptOnScreen() const { return rect(); }
  void closeEvent(QCloseEvent* Event) override;
  bool event(QEvent* Event) override;

private:
  // Shown and not yet activated: the next activation runs OnActivate,
  // whatever was active before.
  bool FShownSinceActive = true;
  std::string FCaption;
  TModalResult FModalResult = mrNone;
  QPointer<QEventLoop> FModalLoop;
  QPointer<TForm> FPopupParent;
};
