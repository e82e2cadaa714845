#pragma once
// The installer run from a script: `installer --unattended --target DIR`
// writes its support files, extracts the release archive into DIR through
// the same extraction the installation window drives, reports on stderr
// and removes its files again, without a window, a display or music.

#include <string>

struct TDesignData;
class TPayloadCheck;

constexpr int kExitInstalled = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct TCommandLine {
  enum TMode { Windows, Unattended, Help, Wrong };
  TMode Mode = Windows;
  std::string Target;   // Unattended: the folder to install into, absolute
  std::string Problem;  // Wrong: what is wrong, as a sentence
};

// Without --unattended, --target or --help the command line is ignored
// (Windows); with any of them it must be a whole unattended call.
TCommandLine ParseCommandLine(int argc, char** argv);
std::string UsageText(const std::string& Program);

// Stops the unattended run in progress as Cancel does; the run then ends
// with 128 + Signal.
void StopUnattendedRun(int Signal);

// Storage holds the stored files' design values (component "FileStorage"),
// Install the installation window's (its archive password). Returns the
// exit code.
int RunUnattended(const std::string& Target, TDesignData& Storage, TDesignData& Install, TPayloadCheck* Check);
