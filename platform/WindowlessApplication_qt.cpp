/*
 * Hands pending Qt events to their handlers; the console streams need no change here.
 */
#include "platform/WindowlessApplication.h"

#include <QCoreApplication>

void TWindowlessApplication::ProcessMessages() { QCoreApplication::processEvents(); }

TWindowlessApplication& WindowlessApplication() {
  static TWindowlessApplication Instance;
  return Instance;
}

void UseConsoleStreamsAsIs() {}
