#pragma once
// What a run without windows needs of the application object: handing the
// pending messages to their handlers between two pieces of long work, so
// that a request to end (a signal on POSIX, the console's Ctrl+C or close
// on Windows) reaches the run. On Linux the messages are Qt's events (the
// signals arrive through them, platform/Signals.cpp); on Windows they are
// the console's control events and the thread's window messages.

#include <string>
#include <vector>

class TWindowlessApplication {
public:
  void ProcessMessages();
};

// The program's arguments as UTF-8: argv itself on POSIX; on Windows the
// command line the system keeps in UTF-16 (argv holds the ANSI code page's
// approximation of it).
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Makes stdout and stderr carry the program's bytes as they are (on Windows
// no line ends turned into CR LF, UTF-8 on the console).
void UseConsoleStreamsAsIs();

TWindowlessApplication& WindowlessApplication();
