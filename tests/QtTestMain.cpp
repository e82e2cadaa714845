// main() for window tests: one QApplication for the whole program. Without
// a platform chosen, window tests run offscreen (ctest's discovery runs the
// program without the test's environment). The main window plays its music
// into SDL's dummy driver: no test needs a sound card, and none sees the
// box a machine without one would show; a test that listens picks its own.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  QApplication App(argc, argv);
  return RUN_ALL_TESTS();
}
