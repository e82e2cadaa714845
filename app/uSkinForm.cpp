#include "app/uSkinForm.h"

TSkinForm::TSkinForm(TComponent* AOwner) : TForm(AOwner) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  SetCaption("SkinForm");
  resize(434, 348);
  imgBack = new TImage(this, this);
  imgBack->SetName("imgBack");
  imgBack->setGeometry(0, 0, 434, 348);
}

void TSkinForm::ApplyShape() {
  const QImage& Picture = imgBack->Picture();
  resize(Picture.width(), Picture.height());
  imgBack->setGeometry(0, 0, Picture.width(), Picture.height());
}
