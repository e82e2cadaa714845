#include "platform/ExtCtrls.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

TImage::TImage(TComponent* AOwner, QWidget* Parent) : TPlaced<QWidget>(AOwner, Parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (Parent) Parent->installEventFilter(this);
  FollowParent();
}

void TImage::SetPicture(const TBitmap& Value) {
  FPicture = Value;
  FPixmap.SetPicture(Value, FKeyed);
  update();
}

void TImage::SharePicture(const TImage& Source) {
  FPicture = Source.FPicture;
  FKeyed = Source.FKeyed;
  FPixmap.Share(Source.FPixmap);
  update();
}

void TImage::SetKeyed(bool Value) {
  FKeyed = Value;
  FPixmap.SetPicture(FPicture, FKeyed);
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
  // Only observes: the base class's result lets the parent still handle its own resize.
  if (Watched == parentWidget() && Event->type() == QEvent::Resize) FollowParent();
  return QWidget::eventFilter(Watched, Event);
}

void TImage::paintEvent(QPaintEvent* Event) {
  if (FPixmap.IsNull()) return;
  const qreal Ratio = devicePixelRatioF();
  const QPixmap& Pixmap = FPixmap.ForRatio(Ratio);
  QPainter Painter(this);
  // Only the exposed part is drawn: at ratio 2, a 50 x 20 area at (10, 10) takes 100 x 40 pixels
  // from (20, 20).
  const QRectF Area = Event->rect();
  // The source rectangle counts the pixmap's own (device) pixels.
  Painter.drawPixmap(Area, Pixmap,
                     QRectF(Area.x() * Ratio, Area.y() * Ratio, Area.width() * Ratio, Area.height() * Ratio));
}
