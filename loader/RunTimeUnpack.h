#pragma once
// Unpacks an installer's run-time into a folder, streaming: the compressed
// bytes are read in pieces, their CRC taken as they pass, and every entry is
// written as it comes out of the decompressor.

#include "loader/RunTimePart.h"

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

// Writes the entries of Part (in program file Fd) into the folder behind
// handle Dir. Throws ERunTimeWriteError when a file cannot be written, and
// ERunTimeError (saying what is damaged) when the stream is damaged or its
// CRC does not match; what was written stays for the caller to remove.
void UnpackRunTime(int Fd, const TRunTimePart& Part, int Dir);
