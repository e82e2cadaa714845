#pragma once
// The installer's command line: its options, the usage and version texts
// and the exit codes. Free of Qt: --help, --version and wrong usage are
// answered before Qt starts.

#include <optional>
#include <string>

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
  std::string Target;   // Unattended: the folder to install into, as given
  std::string Problem;  // Wrong: what is wrong, as a sentence
};

// Without one of the options UsageText lists the command line is ignored
// (Windows); with any of them it must be a whole call.
TCommandLine ParseCommandLine(int argc, char** argv);
// The name the usage text calls the installer by: the file it was started as.
std::string CommandName(int argc, char** argv);
std::string UsageText(const std::string& Program);
std::string VersionText();

// Prints what Help, Version and Wrong ask for (stdout, stdout, stderr) and
// returns the exit code; nothing for the modes that run the installer.
std::optional<int> AnswerCommandLine(const TCommandLine& Command, const std::string& Program);
