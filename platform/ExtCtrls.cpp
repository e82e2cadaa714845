#include "platform/ExtCtrls.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

TImage::TImage(TComponent* AOwner, QWidget* Parent) : QWidget(Parent), TComponent(AOwner) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (Parent) Parent->installEventFilter(this);
  FollowParent();
}

void TImage::SetPicture(const QImage& Value) {
  FPicture = Value;
  FPixmap = Value.isNull() ? QPixmap() : QPixmap::fromImage(Value);
  update();
}

void TImage::SetAlign(TAlign Value) {
  FAlign = Value;
  FollowParent();
}

void TImage::FollowParent() {
  if (FAlign == alClient && parentWidget()) setGeometry(parentWidget()->rect());
}

bool TImage::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == parentWidget() && Event->type() == QEvent::Resize) FollowParent();
  return QWidget::eventFilter(Watched, Event);
}

void TImage::paintEvent(QPaintEvent* Event) {
  if (FPixmap.isNull()) return;
  QPainter Painter(this);
  const QRect Area = Event->rect();
  Painter.drawPixmap(Area.topLeft(), FPixmap, Area);
}
