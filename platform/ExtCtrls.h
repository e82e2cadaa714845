#pragma once
// A picture placed on a window.

#include "platform/Component.h"
#include "platform/Graphics.h"
#include "platform/Placement.h"

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QWidget>

enum TAlign { alNone, alClient };

// Windowless in the classic sense: presses on the picture belong to the
// window's surface (so a skinned window is dragged by its picture). It
// draws its picture unscaled from its top-left corner. Every picture of this
// installer fills its window, so it starts aligned to its parent's client
// area.
class TImage : public TPlaced<QWidget> {
public:
  TImage(TComponent* AOwner, QWidget* Parent);

  const TBitmap& Picture() const { return FPicture; }
  void SetPicture(const TBitmap& Value);
  // Source's picture, drawn from the same copies for the screen.
  void SharePicture(const TImage& Source);
  // The copy of the picture that is drawn at this ratio, made at the first
  // paint there.
  const QPixmap& ScreenCopy() { return FPixmap.ForRatio(devicePixelRatioF()); }

  // The picture is a window's outline: its top-left colour is cut away, so
  // on a high-density screen that colour must not tint the enlarged edges.
  void SetKeyed(bool Value);

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);

protected:
  void paintEvent(QPaintEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void FollowParent();

  TBitmap FPicture;
  // The picture in the screen's own format and density: converting a
  // 24-bit picture on every repaint would cost the scrolling text dearly.
  TScaledPixmap FPixmap;
  bool FKeyed = false;
  TAlign FAlign = alClient;
};

// A raised panel that holds other controls.
class TPanel : public TPlaced<QFrame> {
public:
  TPanel(TComponent* AOwner, QWidget* Parent) : TPlaced<QFrame>(AOwner, Parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
  }
};
