#pragma once
// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP), turned
// into a call on the user-interface thread: the signal handler only writes
// the signal's number into a pipe, and a socket notifier reads it from the
// message loop, nested loops included. A second such signal, while the
// first is still being handled, ends the program at once with the signal's
// own default action.

#include <functional>

using TSignalEvent = std::function<void(int Signal)>;

// Installs the handlers; OnSignal runs from the message loop for the first
// signal that arrives. Call once, after the application object exists.
void WatchTerminationSignals(TSignalEvent OnSignal);

// The first such signal that arrived, or 0: known at once, before the
// message loop passes it on, so that long work outside the loop (copying
// the support files) can stop between its pieces.
int TerminationSignalPending();
