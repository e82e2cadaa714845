#include "platform/Signals.h"

#include "platform/FileRange.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

int WriteEnd = -1;
volatile sig_atomic_t SignalReceived = 0;

// Async-signal-safe: a flag, write, and for a second signal the default
// action (which ends the process).
extern "C" void OnTerminationSignal(int Signal) {
  if (SignalReceived) {
    ::signal(Signal, SIG_DFL);
    ::raise(Signal);
    return;
  }
  SignalReceived = Signal;
  const int SavedErrno = errno;
  const unsigned char Number = static_cast<unsigned char>(Signal);
  // A full pipe cannot happen for one byte; a failure has no one to go to.
  [[maybe_unused]] const ssize_t Written = ::write(WriteEnd, &Number, 1);
  errno = SavedErrno;
}

}  // namespace

int TerminationSignalPending() { return SignalReceived; }

void WatchTerminationSignals(TSignalEvent OnSignal) {
  int Ends[2];
  if (::pipe2(Ends, O_CLOEXEC | O_NONBLOCK) != 0)
    throw Exception(std::string("The installer cannot watch for signals to end: ") + std::strerror(errno) + ".");
  WriteEnd = Ends[1];

  auto* Notifier = new QSocketNotifier(Ends[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(Notifier, &QSocketNotifier::activated, [ReadEnd = Ends[0], OnSignal = std::move(OnSignal)] {
    unsigned char Number;
    while (::read(ReadEnd, &Number, 1) == 1) OnSignal(Number);
  });

  struct sigaction Action {};
  Action.sa_handler = OnTerminationSignal;
  sigemptyset(&Action.sa_mask);
  // Reads and writes of a run in progress carry on rather than fail.
  Action.sa_flags = SA_RESTART;
  for (const int Signal : kTerminationSignals)
    if (::sigaction(Signal, &Action, nullptr) != 0)
      throw Exception(std::string("The installer cannot watch for signals to end: ") + std::strerror(errno) + ".");
  // Copying the support files runs outside the message loop; it stops
  // between two pieces instead of making the signal wait for its end.
  SetCopyStopCheck(TerminationSignalPending);
}

std::string SignalName(int Signal) {
  const char* Abbreviation = sigabbrev_np(Signal);
  return Abbreviation ? "SIG" + std::string(Abbreviation) : "signal " + std::to_string(Signal);
}
