#pragma once
// The installer file this process runs from, where its payload is.

#include <string>

// The installer file as this process can open it to read its payload: on
// POSIX "/proc/self/exe"; on Windows the module's own file
// (GetModuleFileNameW).
std::string RunningProgramFile();
// The installer file's name, for messages; empty when it cannot be learnt.
std::string RunningProgramName();
