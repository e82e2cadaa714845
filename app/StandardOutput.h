#pragma once
// What the installer prints on stdout (the list, the usage, the version,
// plain progress) must arrive, or the run says so: a script reading a list
// cut short by a full disk would otherwise take it for the whole release.

// At start: a closed stdout gets a stand-in that fails every write, so that
// no file the installer opens takes its number (and the list with it), and
// what is printed fails as it would on a full disk.
void GuardStandardOutput();

// Before another program takes this process over (execv): stdout closed
// again where it was closed, so that program finds it as it was given.
void RestoreClosedStandardOutput();

// A write to stdout failed with Error where the run goes on (the first is
// the one told at the end).
void NoteStandardOutputError(int Error);

// At the end: Code, or kExitFailed (where Code was success) with a sentence
// on stderr when something printed on stdout could not be written.
int FinishStandardOutput(int Code);
