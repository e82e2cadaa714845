// A skinned window for the end-to-end check in a real X server
// (xvfb_drag.sh): a magenta-keyed picture with a button and scrolling text.
// Prints "shown" once its window has been shown, "painted" after its first
// paint and "click" for each click of the button. With --checkerboard the
// picture is too detailed for an X shape request; with --empty there is no
// picture at all, as when the skin cannot be loaded; with --all-key the
// picture is all of its key colour.

#include "app/uSkinForm.h"
#include "controls/MyButton.h"
#include "controls/MyScroller.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

QImage Picture(const char* Mode) {
  if (std::strcmp(Mode, "--empty") == 0) return QImage();
  QImage Image(320, 240, QImage::Format_RGB32);
  if (std::strcmp(Mode, "--all-key") == 0) {
    Image.fill(qRgb(255, 0, 255));
    return Image;
  }
  if (std::strcmp(Mode, "--checkerboard") == 0) {
    for (int Y = 0; Y < 240; ++Y)
      for (int X = 0; X < 320; ++X) Image.setPixel(X, Y, (X + Y) % 2 ? qRgb(0, 160, 0) : qRgb(255, 0, 255));
    return Image;
  }
  Image.fill(qRgb(255, 0, 255));
  QPainter Painter(&Image);
  Painter.setPen(Qt::NoPen);
  Painter.setBrush(QColor(0, 160, 0));
  Painter.drawRect(QRect(20, 20, 280, 200));
  return Image;
}

QImage Face() {
  QImage Image(106, 53, QImage::Format_RGB32);
  Image.fill(qRgb(255, 0, 255));
  QPainter Painter(&Image);
  Painter.setPen(Qt::NoPen);
  Painter.setBrush(QColor(0, 0, 200));
  Painter.drawRect(QRect(0, 3, 106, 47));
  return Image;
}

class TDemoForm : public TSkinForm {
public:
  explicit TDemoForm(const char* Mode) : TSkinForm(nullptr) {
    SetCaption("SkinDragDemo");
    btnDemo = new TMyButton(this);
    btnDemo->SetName("btnDemo");
    btnDemo->SetBounds(150, 100, 106, 53);
    btnDemo->SetBitmap(Face());
    btnDemo->SetCaption("Demo");
    btnDemo->OnClick = [](TComponent*) {
      std::printf("click\n");
      std::fflush(stdout);
    };
    ScrollingText = new TMyScroller(this);
    ScrollingText->SetName("ScrollingText");
    ScrollingText->SetBounds(30, 180, 200, 30);
    ScrollingText->SetTransparent(true);
    ScrollingText->SetStrings({"Drag me by my surface"});
    imgBack->SetPicture(Picture(Mode));
    FinishCreate(nullptr);
  }
  TMyButton* btnDemo;
  TMyScroller* ScrollingText;

protected:
  // Announces the first paint, so that a check of what the screen shows
  // does not run before there is anything to see.
  void paintEvent(QPaintEvent*) override {
    if (FPainted) return;
    FPainted = true;
    std::printf("painted\n");
    std::fflush(stdout);
  }

private:
  bool FPainted = false;
};

}  // namespace

int main(int Argc, char** Argv) {
  QApplication App(Argc, Argv);
  TDemoForm Form(Argc > 1 ? Argv[1] : "");
  Form.move(100, 100);
  Form.show();
  QTimer::singleShot(0, [] {
    std::printf("shown\n");
    std::fflush(stdout);
  });
  return QApplication::exec();
}
