// The smallest Qt program that shows a window: the yardstick for start-up.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  QWidget W;
  W.setWindowTitle("Minimal Window");
  W.resize(320, 240);
  W.show();
  return QApplication::exec();
}
