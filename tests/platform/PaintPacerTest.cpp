// The pacer holds repaints asked for within a frame of the last one; the
// one it holds must still reach the window, or the window, which asks for
// no further paint while one is unanswered, would stop repainting for good
// and show a value long gone.

#include "platform/PaintPacer.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class TValueWindow : public QWidget {
public:
  int Value = 0;
  int Painted = -1;

protected:
  void paintEvent(QPaintEvent*) override { Painted = Value; }
};

TEST(PaintPacer, TheLastValueIsPaintedAfterUpdatesWithinAFrame) {
  TValueWindow Window;
  Window.resize(64, 32);
  new TPaintPacer(Window);
  Window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Window.Painted == 0; }, 1000));

  // Updates 1 ms apart, as an extraction's callbacks ask for them.
  for (int V = 1; V <= 10; ++V) {
    Window.Value = V;
    Window.update();
    QTest::qWait(1);
  }
  QTest::qWait(100);
  Window.Value = 11;
  Window.update();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Window.Painted == 11; }, 2000)) << "painted " << Window.Painted;
}

}  // namespace
