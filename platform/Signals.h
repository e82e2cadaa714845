#pragma once
// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP), turned
// into a call on the user-interface thread: the signal handler only writes
// the signal's number into a pipe, and a socket notifier reads it from the
// message loop, nested loops included. A second such signal, while the
// first is still being handled, ends the program at once with the signal's
// own default action.

#include <functional>
#include <string>

using TSignalEvent = std::function<void(int Signal)>;

// Installs the handlers; OnSignal runs from the message loop for the first
// signal that arrives. Call once, after the application object exists.
// On Windows the requests are the console's: Ctrl+C arrives as SIGINT,
// Ctrl+Break as SIGBREAK, closing the console, logging off and shutting
// down as SIGTERM (Signals_windows.cpp); they reach OnSignal from the
// windowless application's ProcessMessages.
void WatchTerminationSignals(TSignalEvent OnSignal);

// The first such signal that arrived, or 0: known at once, before the
// message loop passes it on, so that long work outside the loop (copying
// the support files) can stop between its pieces.
int TerminationSignalPending();

// The signal's name as the shell gives it ("SIGINT"), or "signal N".
std::string SignalName(int Signal);
