#pragma once
// The window base. A window's design is C++ code in its constructor that
// creates the components in design order and sets their design values; the
// constructor then calls FinishCreate, which applies the window's design
// data, tells every component it is loaded and, for OldCreateOrder, runs the
// create handler, all still inside the construction.

#include "platform/Component.h"
#include "platform/Controls.h"
#include "platform/Geometry.h"
#include "platform/Graphics.h"
#include "platform/MessageBoxes.h"

#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <functional>

struct TDesignData;

using TNotifyEvent = std::function<void(TComponent* Sender)>;

enum TPosition { poDesigned, poDesktopCenter, poScreenCenter };

// Where a window of Size goes when centred in Screen: a window larger than
// the screen shows its top-left part, and then it is moved as little as
// needed so that Kept (a part of the window, in its own coordinates) is on
// the screen; a Kept larger than the screen shows its top-left part.
QPoint CentredPosition(const QRect& Screen, const QSize& Size, const QRect& Kept);

// bsNone: no frame at all (a skinned window, shaped by its picture).
enum TFormBorderStyle { bsSizeable, bsToolWindow, bsNone };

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
  // A window of its own, tied to no other (the window manager keeps it
  // above none).
  void SetIndependent();

  // The window's background colour; SetColorScheme derives every colour
  // of the window and its standard controls from one face colour.
  void SetColor(TColor Value);
  void SetColorScheme(TColor Face);
  void SetFont(const TFont& Value);

  // The window's outline (see TCustomControl::SetShape); ClearShape makes
  // it the whole rectangle again.
  void SetShape(const TRegion& Shape, TSize Bounds);
  void ClearShape();
  // A left press on the window's own surface (and on its windowless
  // controls) drags the window: through the window manager where it
  // offers that, else by moving the window with the pointer.
  void SetDragBySurface(bool Value) { FDragBySurface = Value; }

  // Tab goes from First to Second.
  void SetTabOrder(TComponent* First, TComponent* Second);
  // Unless one of the window's controls has the focus already: gives it to
  // the first control Tab reaches that Skip does not pass over, else to
  // the window itself.
  void FocusFirstControl(const std::function<bool(const TComponent*)>& Skip);

  // Runs Handler from the message loop after Milliseconds (0: as soon as
  // the loop is back), not at all once the window is gone.
  void PostDelayed(int Milliseconds, std::function<void()> Handler);
  // The same at once, and callable from any thread.
  void Post(std::function<void()> Handler);
  // Runs Handler once, from the message loop, after the window is first on
  // the screen. False, and nothing will run, while the window has no
  // window-system window yet.
  bool PostWhenExposed(std::function<void()> Handler);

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

  void SetClientSize(int AWidth, int AHeight) { resize(AWidth, AHeight); }
  void SetPosition(int ALeft, int ATop) { move(ALeft, ATop); }
  // (0, 0, width, height).
  TRect ClientRect() const { return rect(); }
  // Paints the window again soon.
  void Invalidate() { update(); }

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
  virtual TRect KeptOnScreen() const { return rect(); }
  // The window is being shown.
  virtual void DoShow() {}
  // A key the window's focused control left alone; true when the window
  // took it.
  virtual bool KeyDown(TKey Key, TShiftState Shift) {
    (void)Key;
    (void)Shift;
    return false;
  }
  void closeEvent(QCloseEvent* Event) override;
  bool event(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

private:
  // Shown and not yet activated: the next activation runs OnActivate,
  // whatever was active before.
  bool FShownSinceActive = true;
  std::string FCaption;
  TModalResult FModalResult = mrNone;
  QPointer<QEventLoop> FModalLoop;
  QPointer<TForm> FPopupParent;
  bool FDragBySurface = false;
  enum TDragState { dsNone, dsPending, dsManual };
  TDragState FDragState = dsNone;
  QPoint FDragStart;   // global pointer position at the press
  QPoint FDragOrigin;  // window position at the press
};
