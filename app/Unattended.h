#pragma once
// The installer run from a script: `installer --unattended --target DIR`
// writes its support files, extracts the release archive into DIR through
// the same extraction the installation window drives, reports on stderr
// and removes its files again, without a window, a display or music.
// `--list` and `--check` read the release the same way without installing
// it; `--version` and `--help` only print.

#include <string>

struct TDesignData;
class TPayloadCheck;

constexpr char kInstallerVersion[] = "1.0.0";

constexpr int kExitInstalled = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// A run stopped by Ctrl-C, SIGTERM or SIGHUP exits with this one code (the
// one a shell reports for Ctrl-C), whichever of the three stopped it, so a
// script needs a single test for "interrupted". The windowed installer ends
// with 128 + the signal's number instead.
constexpr int kExitInterrupted = 130;

struct TCommandLine {
  enum TMode { Windows, Unattended, List, Check, Version, Help, Wrong };
  // How an unattended run shows its progress: a line on stderr (rewritten
  // in place on a terminal), nothing but the errors, or one line per entry
  // on stdout for a program to read.
  enum TProgress { Lines, Quiet, Plain };
  TMode Mode = Windows;
  TProgress Progress = Lines;
  std::string Target;   // Unattended: the folder to install into, absolute
  std::string Problem;  // Wrong: what is wrong, as a sentence
};

// Without one of the options UsageText lists the command line is ignored
// (Windows); with any of them it must be a whole call.
TCommandLine ParseCommandLine(int argc, char** argv);
std::string UsageText(const std::string& Program);
std::string VersionText();

// Stops the unattended run in progress as Cancel does; the run then ends
// with kExitInterrupted.
void StopUnattendedRun(int Signal);

// Storage holds the stored files' design values (component "FileStorage"),
// Install the installation window's (its archive password). Runs the
// command's mode (Unattended, List or Check) and returns the exit code.
int RunUnattended(const TCommandLine& Command, TDesignData& Storage, TDesignData& Install, TPayloadCheck* Check);
