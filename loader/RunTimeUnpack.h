#pragma once
// Unpacks an installer's run-time into a folder: its parts side by side, one
// per core, each streaming: the compressed bytes are read in pieces, their
// CRC taken as they pass, and every piece of a file is written as it comes
// out of the decompressor.

#include "loader/RunTimePart.h"

#include <functional>
#include <string>

// A file of the run-time that could not be written (Name relative to the
// folder, Error an errno).
class ERunTimeWriteError : public ERunTimeError {
public:
  ERunTimeWriteError(std::string EntryName, int ErrorNumber)
      : ERunTimeError("cannot write " + EntryName), Name(std::move(EntryName)), Error(ErrorNumber) {}
  std::string Name;
  int Error;
};

// The unpacking ended early because the caller asked it to.
class ERunTimeStopped : public std::runtime_error {
public:
  ERunTimeStopped() : std::runtime_error("the unpacking was stopped") {}
};

// Asked between blocks (from every thread that unpacks): true ends the
// unpacking with ERunTimeStopped once every thread has stopped writing.
using TRunTimeStop = std::function<bool()>;

// Called once the first part is written, before any other is begun.
using TRunTimeFirstPartDone = std::function<void()>;

// Writes the files of Part (in program file Fd) into the folder behind
// handle Dir: the first part alone, then the others on at most Workers
// threads. Throws ERunTimeWriteError when a
// file cannot be written, and ERunTimeError (saying what is damaged) when
// the body is damaged or its CRC does not match; what was written stays for
// the caller to remove. Returns only when no thread writes any more.
void UnpackRunTime(int Fd, const TRunTimePart& Part, int Dir, unsigned Workers = 1, const TRunTimeStop& Stop = {},
                   const TRunTimeFirstPartDone& FirstPartDone = {});

// The threads worth running: one per core this process may use.
unsigned RunTimeWorkers();
