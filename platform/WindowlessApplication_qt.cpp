#include "platform/WindowlessApplication.h"

#include <QCoreApplication>

void TWindowlessApplication::ProcessMessages() { QCoreApplication::processEvents(); }

TWindowlessApplication& WindowlessApplication() {
  static TWindowlessApplication Instance;
  return Instance;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void UseConsoleStreamsAsIs() {}
