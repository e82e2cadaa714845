#include "app/uSkinForm.h"

#include "controls/MyButton.h"
#include "controls/MyScroller.h"
#include "platform/Graphics.h"
#include "platform/IniFiles.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QWindow>

#include <algorithm>
#include <vector>

TSkinForm::TSkinForm(TComponent* AOwner) : TForm(AOwner) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  // Without window shapes the outline is the window's alpha: a translucent
  // window that only the picture, its key colour transparent, fills. The
  // mask still gives the clicks outside the outline to what is behind.
  if (!WindowSystemHasShapes()) setAttribute(Qt::WA_TranslucentBackground);
  SetCaption("SkinForm");
  resize(434, 348);
  QPalette Colors = palette();
  Colors.setColor(QPalette::Window, clBtnFace);
  setPalette(Colors);
  setFont(ClassicFont(11));

  imgBack = new TImage(this, this);
  imgBack->SetName("imgBack");
  imgBack->setGeometry(0, 0, 434, 348);
  imgBack->SetAlign(alClient);
  imgBack->SetKeyed(true);
}

void TSkinForm::AfterCreate() {
  ApplyShape();
  OrderButtonsForTab();
}

void TSkinForm::OrderButtonsForTab() {
  std::vector<TMyButton*> Buttons;
  for (TComponent* C : Components())
    if (auto* Button = dynamic_cast<TMyButton*>(C)) Buttons.push_back(Button);
  std::stable_sort(Buttons.begin(), Buttons.end(), [](const TMyButton* A, const TMyButton* B) {
    return A->Top() != B->Top() ? A->Top() < B->Top() : A->Left() < B->Left();
  });
  for (size_t I = 1; I < Buttons.size(); ++I) setTabOrder(Buttons[I - 1], Buttons[I]);
}

QRect TSkinForm::KeptOnScreen() const {
  QRect Buttons;
  for (TComponent* C : Components())
    if (auto* Button = dynamic_cast<TMyButton*>(C); Button && Button->isVisibleTo(this))
      Buttons |= Button->geometry();
  return Buttons.isEmpty() ? rect() : Buttons;
}

void TSkinForm::showEvent(QShowEvent* Event) {
  // No button takes the focus before Tab gives it, so none wears the focus
  // mark (or answers Enter) before the keyboard is used. A control that is
  // no button (the chooser's tree) takes it as it always did; else the
  // window itself holds it.
  if (!focusWidget()) {
    QWidget* First = this;
    for (QWidget* W = nextInFocusChain(); W && W != this; W = W->nextInFocusChain())
      if ((W->focusPolicy() & Qt::TabFocus) && W->isEnabled() && W->isVisibleTo(this) && isAncestorOf(W) &&
          !dynamic_cast<TMyButton*>(W)) {
        First = W;
        break;
      }
    First->setFocus(Qt::OtherFocusReason);
  }
  TForm::showEvent(Event);
}

void TSkinForm::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier && FCancelButton) {
    Event->accept();
    FCancelButton->Click();
    return;
  }
  TForm::keyPressEvent(Event);
}

TMyButton* TSkinForm::CreateSkinButton(const char* Name, const char* Caption, int Left, int Top,
                                       TNotifyEvent OnClick) {
  auto* Button = new TMyButton(this);
  Button->SetName(Name);
  Button->SetBounds(Left, Top, 106, 53);
  Button->SetCaption(Caption);
  Button->SetHighlightColor(clOlive);
  Button->OnClick = std::move(OnClick);
  return Button;
}

TMyScroller* TSkinForm::CreateScrollingText(const std::string& Line) {
  auto* Scroller = new TMyScroller(this);
  Scroller->SetName("ScrollingText");
  Scroller->SetBounds(8, 200, 298, 30);
  Scroller->SetActive(true);
  Scroller->SetInterval(5);
  Scroller->SetTransparent(true);
  QFont Font("Times New Roman");
  Font.setPixelSize(19);
  Font.setBold(true);
  Font.setItalic(true);
  Scroller->setFont(Font);
  Scroller->SetFontColor(clNavy);
  Scroller->SetStrings({Line});
  return Scroller;
}

void TSkinForm::SetButtonFonts() {
  for (TComponent* C : Components())
    if (auto* Button = dynamic_cast<TMyButton*>(C)) {
      QFont F = Button->font();
      F.setFamily("Times New Roman");
      F.setPointSize(18);
      Button->setFont(F);
    }
}

void TSkinForm::SetButtonFaces(const QImage& Face) {
  for (TComponent* C : Components())
    if (auto* Button = dynamic_cast<TMyButton*>(C)) Button->SetBitmap(Face.copy());
}

void TSkinForm::PlaceButton(TMyButton* Button, const TIniFile& Ini, const InstallerIni::TButtonPlace& Place) {
  Button->SetTop(Ini.ReadInteger(Place.Top, 0));
  Button->SetLeft(Ini.ReadInteger(Place.Left, 0));
}

bool TSkinForm::CopySkin(const TImage& Picture, const QImage& Face) {
  SetButtonFaces(Face);
  // Shared, not copied: nothing draws into a skin, and a skin may be 4096
  // pixels a side (48 MiB a copy, 64 MiB more for the screen's copy).
  imgBack->SharePicture(Picture);
  return !Picture.Picture().isNull();
}

QRegion TSkinForm::CreateShapeRegion(QImage& Bitmap) { return CreateKeyColourRegion(Bitmap); }

void TSkinForm::ApplyShape() {
  QImage Bitmap = imgBack->Picture();
  if (Bitmap.isNull()) {
    // Sized and shaped after no picture the window would vanish, and with
    // it every way to use or quit the installer.
    clearMask();
    return;
  }
  const QImage::Format Before = Bitmap.format();
  const QRegion Shape = CreateShapeRegion(Bitmap);
  // The picture stays the 24-bit bitmap the shape was built from.
  if (!Bitmap.isNull() && Bitmap.format() != Before) imgBack->SetPicture(Bitmap);
  resize(Bitmap.width(), Bitmap.height());
  // A hidden window gets its resize event only when shown; the picture
  // follows now.
  if (imgBack->Align() == alClient) imgBack->setGeometry(rect());
  SetWidgetShape(this, Shape, Bitmap.size());
  update();
}

void TSkinForm::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) {
    TForm::mousePressEvent(Event);
    return;
  }
  // Not yet a drag: a press and release in place is no move, and starting
  // the system move on the press leaves some window managers stuck in it.
  FDragState = dsPending;
  FDragStart = Event->globalPosition().toPoint();
  FDragOrigin = pos();
  Event->accept();
}

void TSkinForm::mouseMoveEvent(QMouseEvent* Event) {
  if (FDragState == dsNone || !(Event->buttons() & Qt::LeftButton)) {
    FDragState = dsNone;
    TForm::mouseMoveEvent(Event);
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

void TSkinForm::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton && FDragState != dsNone) {
    FDragState = dsNone;
    Event->accept();
    return;
  }
  TForm::mouseReleaseEvent(Event);
}
