#pragma once
// What a run without windows needs of the application object: handing the
// pending messages to their handlers between two pieces of long work, so
// that a request to end (a signal on POSIX, the console's Ctrl+C or close
// on Windows) reaches the run. On Linux the messages are Qt's events (the
// signals arrive through them, platform/Signals.cpp); on Windows they are
// the console's control events and the thread's window messages.

class TWindowlessApplication {
public:
  void ProcessMessages();
};

// Makes stdout and stderr carry the program's bytes as they are (on Windows
// no line ends turned into CR LF, and a console showing the system code
// page the texts are in).
void UseConsoleStreamsAsIs();

TWindowlessApplication& WindowlessApplication();
