// The console's requests to end, as the POSIX side's signals: the system
// calls the control handler on a thread of its own, which only notes the
// request; the windowless application's ProcessMessages passes it on from
// the program's own thread. A second request while the first is handled
// ends the program at once (the system's default handler).
#include "platform/Signals.h"

#include "platform/FileRange.h"
#include "platform/SysUtils.h"
#include "platform/WindowlessApplication.h"
#include "platform/WindowsErrors.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>

#include <atomic>
#include <csignal>

namespace {

// The number a console event is reported with, as a shell reports the
// nearest POSIX signal (128 + it is the exit code).
constexpr int kSignalForCtrlC = SIGINT;
constexpr int kSignalForCtrlBreak = SIGBREAK;
constexpr int kSignalForClose = SIGTERM;

std::atomic<int> SignalReceived{0};
std::atomic<bool> Delivered{false};
TSignalEvent Handler;

BOOL WINAPI OnConsoleControl(DWORD Event) {
  int Signal = 0;
  switch (Event) {
    case CTRL_C_EVENT: Signal = kSignalForCtrlC; break;
    case CTRL_BREAK_EVENT: Signal = kSignalForCtrlBreak; break;
    default: Signal = kSignalForClose; break;
  }
  int None = 0;
  // The second request is left to the system, which ends the process.
  return SignalReceived.compare_exchange_strong(None, Signal) ? TRUE : FALSE;
}

}  // namespace

int TerminationSignalPending() { return SignalReceived.load(); }

void WatchTerminationSignals(TSignalEvent OnSignal) {
  Handler = std::move(OnSignal);
  if (!::SetConsoleCtrlHandler(OnConsoleControl, TRUE))
    throw Exception("The installer cannot watch for requests to end: " + WindowsErrorText(::GetLastError()) + ".");
  SetCopyStopCheck(TerminationSignalPending);
}

std::string SignalName(int Signal) {
  switch (Signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGBREAK: return "SIGBREAK";
    default: return "signal " + std::to_string(Signal);
  }
}

void TWindowlessApplication::ProcessMessages() {
  MSG Message;
  while (::PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&Message);
    ::DispatchMessageW(&Message);
  }
  const int Signal = SignalReceived.load();
  if (Signal != 0 && Handler && !Delivered.exchange(true)) Handler(Signal);
}

TWindowlessApplication& WindowlessApplication() {
  static TWindowlessApplication Instance;
  return Instance;
}

void UseConsoleStreamsAsIs() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The texts are in the system code page; a console shows the OEM one
  // unless told.
  ::SetConsoleOutputCP(::GetACP());
}
