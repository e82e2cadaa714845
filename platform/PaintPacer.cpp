#include "platform/PaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

TPaintPacer::TPaintPacer(QWidget& Window) : QObject(&Window), FWindow(Window) {
  FHeld.setSingleShot(true);
  // Qt asks for no further paint while one request is unanswered: the held
  // one must reach the window, or it would never repaint again.
  connect(&FHeld, &QTimer::timeout, this, [this] {
    QCoreApplication::postEvent(&FWindow, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
  });
  Window.installEventFilter(this);
}

bool TPaintPacer::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != &FWindow || Event->type() != QEvent::UpdateRequest) return false;
  if (FSincePaint.isValid() && FSincePaint.elapsed() < kFrameMs) {
    if (!FHeld.isActive()) FHeld.start(static_cast<int>(kFrameMs - FSincePaint.elapsed()));
    return true;
  }
  FSincePaint.start();
  return false;
}
