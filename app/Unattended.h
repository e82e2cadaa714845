#pragma once
// The installer run from a script: `installer --unattended --target DIR`
// writes its support files, extracts the release archive into DIR through
// the same extraction the installation window drives, reports on stderr
// and removes its files again, without a window, a display or music.
// `--list` and `--check` read the release the same way without installing
// it.

#include "app/CommandLine.h"

struct TDesignData;
class TPayloadCheck;

// Stops the unattended run in progress as Cancel does; the run then ends
// with kExitInterrupted.
void StopUnattendedRun(int Signal);

// Storage holds the stored files' design values (component "FileStorage"),
// Install the installation window's (its archive password). Runs the
// command's mode (Unattended, List or Check) and returns the exit code.
int RunUnattended(const TCommandLine& Command, TDesignData& Storage, TDesignData& Install, TPayloadCheck* Check);
