#include "platform/ExtCtrls.h"

#include <QPainter>

TImage::TImage(TComponent* AOwner, QWidget* Parent) : QWidget(Parent), TComponent(AOwner) {
  // Presses on the picture belong to the window's surface.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TImage::SetPicture(const QImage& Value) {
  FPicture = Value;
  update();
}

void TImage::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.drawImage(0, 0, FPicture);
}
