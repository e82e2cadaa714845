#include "app/uSkinForm.h"

#include "platform/Graphics.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QWindow>

TSkinForm::TSkinForm(TComponent* AOwner) : TForm(AOwner) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  SetCaption("SkinForm");
  resize(434, 348);
  QPalette Colors = palette();
  Colors.setColor(QPalette::Window, clBtnFace);
  setPalette(Colors);
  QFont Face("MS Sans Serif");
  Face.setPixelSize(11);
  setFont(Face);

  imgBack = new TImage(this, this);
  imgBack->SetName("imgBack");
  imgBack->setGeometry(0, 0, 434, 348);
  imgBack->SetAlign(alClient);
}

void TSkinForm::AfterCreate() { ApplyShape(); }

QRegion TSkinForm::CreateShapeRegion(QImage& Bitmap) { return CreateKeyColourRegion(Bitmap); }

void TSkinForm::ApplyShape() {
  QImage Bitmap = imgBack->Picture();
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
