#pragma once
// The hand-over between the loader (the program the user starts) and the
// application it runs: the loader unpacks the run-time into a private folder
// of its own, then starts the application from there with three handles
// left open:
//   Program - the installer file the user started (where the payload is);
//   Folder  - the run-time's folder;
//   Base    - the folder that holds it, where it is Name;
// and a watcher process that removes the folder once the application has
// ended, however it ends. The application removes it itself at its end, so
// that nothing is left the moment it has exited.

#include <string>

// Environment variable naming the handles: "PROGRAM:FOLDER:BASE:WATCH:NAME"
// (WATCH is the pipe whose end tells the watcher that the application ended).
constexpr char kLoaderHandoffVariable[] = "MALTREV_INSTALLER_RUN_TIME";

struct TLoaderHandoff {
  int Program = -1;
  int Folder = -1;
  int Base = -1;
  int Watch = -1;
  std::string Name;
};

std::string EncodeLoaderHandoff(const TLoaderHandoff& Handoff);

// Takes the hand-over from the environment (removing it there, so that no
// other program sees it), when it names handles that fit together: a
// regular file, and a private folder that is Name in Base. Registers the
// run-time's removal at exit. Without a loader, nothing happens.
void AdoptLoaderHandoff();

// The installer file as this process can open it ("/proc/self/fd/N"), when
// the loader started it; empty otherwise.
std::string LoaderProgramPath();

// The installer file as this process can open it to read its payload: on
// POSIX the one the loader left open, else "/proc/self/exe"; on Windows the
// module's own file (GetModuleFileNameW).
std::string RunningProgramFile();
// The installer file's name, for messages; empty when it cannot be learnt.
std::string RunningProgramName();

// Removes the run-time folder this process was started from (the first call;
// later calls and a process without a loader do nothing).
void RemoveRunTime();

// Empties the folder behind handle Dir, sub-folders included, without
// following any link out of it. Returns 0 or the errno of the first failure.
int RemoveFolderContents(int Dir);

// Removes folder Name in Base when it is still the folder behind handle
// Folder: first its contents, then the folder. Returns 0 or an errno.
int RemovePrivateFolder(int Base, const std::string& Name, int Folder);
