#pragma once
// Holds a window's repaints to at most one a screen frame. A long handler
// that lets messages through after every small step (an extraction's
// callbacks) would otherwise repaint the window at each of them, and on X
// every repaint waits on the server; between two frames a request to paint
// waits, and is handed on once the frame has passed. Input, timers and the
// window's exposures are not held.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

class TPaintPacer : public QObject {
public:
  // Window: a top-level window; the pacer lives no longer than it.
  explicit TPaintPacer(QWidget& Window);

  static constexpr int kFrameMs = 16;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  QWidget& FWindow;
  QElapsedTimer FSincePaint;
  // Hands a held request on when its frame has passed.
  QTimer FHeld;
};
