#include "platform/RunningProgram.h"

#include "platform/WindowsErrors.h"

#include <windows.h>

std::string RunningProgramFile() {
  // A path longer than MAX_PATH is possible; the buffer grows until it fits.
  std::wstring Buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD N = ::GetModuleFileNameW(nullptr, Buffer.data(), static_cast<DWORD>(Buffer.size()));
    if (N == 0) return {};
    if (N < Buffer.size()) return NarrowFromWide(Buffer.substr(0, N));
    Buffer.resize(Buffer.size() * 2);
  }
}

std::string RunningProgramName() { return RunningProgramFile(); }
