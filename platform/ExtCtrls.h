#pragma once
// A picture placed on a window, covering its client area.

#include "platform/Component.h"

#include <QImage>
#include <QWidget>

class TImage : public QWidget, public TComponent {
public:
  TImage(TComponent* AOwner, QWidget* Parent);
  const QImage& Picture() const { return FPicture; }
  void SetPicture(const QImage& Value);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QImage FPicture;
};
