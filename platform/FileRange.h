#pragma once
// Bytes that stay in a file until they are needed: the installer's stored
// files are ranges of its own program file, checked and copied in pieces,
// never held in memory whole.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/NativeFile.h"

// A file opened for reading, shared by every range of it.
class TFileHandle {
public:
  // Throws EFOpenError with the reason. Messages name the file by
  // DisplayName when one is given.
  static std::shared_ptr<TFileHandle> Open(const std::string& FileName, const std::string& DisplayName = "");
  ~TFileHandle();
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  TNativeFile Fd() const { return FFd; }
  const std::string& FileName() const { return FFileName; }
  int64_t Size() const;

  // The CRC-32 of a range whose bytes were read anyway (copied out), so
  // that a check of a larger range can take it instead of reading again.
  struct TRangeCrc {
    int64_t Offset;
    int64_t Length;
    uint32_t Crc;
  };
  void NoteRangeCrc(const TRangeCrc& Known);
  std::vector<TRangeCrc> RangeCrcs() const;

private:
  TFileHandle(TNativeFile Fd, std::string FileName) : FFd(Fd), FFileName(std::move(FileName)) {}
  TNativeFile FFd;
  std::string FFileName;
  mutable std::mutex FRangeCrcsLock;
  std::vector<TRangeCrc> FRangeCrcs;
};

struct TFileRange {
  std::shared_ptr<TFileHandle> File;
  int64_t Offset = 0;
  int64_t Length = 0;

  int64_t End() const { return Offset + Length; }
  // Count bytes from Start (relative to this range); EReadError when they
  // do not lie inside it.
  TFileRange Sub(int64_t Start, int64_t Count) const;
};

// Reads exactly Count bytes at Offset; EReadError on a short read.
void ReadAt(const TFileHandle& File, int64_t Offset, void* Buffer, int64_t Count);

// CRC-32 of Length bytes of the open file Fd at Offset, read in pieces;
// EReadError when they cannot all be read.
uint32_t Crc32At(TNativeFile Fd, int64_t Offset, int64_t Length);
inline uint32_t Crc32Of(const TFileRange& Range) { return Crc32At(Range.File->Fd(), Range.Offset, Range.Length); }

// Writes all Count bytes to Fd: 0, or the errno of the write that failed.
int WriteFully(TNativeFile Fd, const char* Data, int64_t Count);

// Appends the range's bytes to Fd at its current position, through a buffer
// small enough to stay in cache, taking their CRC-32 on the way (noted on
// the range's file): a check of the whole block then need not read them a
// second time. Returns 0 or the errno of the step that failed; ECANCELED
// when the stop check (below) asked to stop between two pieces.
int CopyRangeTo(const TFileRange& Range, TNativeFile Fd);

// Asked between the pieces of every copy: nonzero stops it, so that a
// request to end the program is not kept waiting for a large file.
using TCopyStopCheck = int (*)();
void SetCopyStopCheck(TCopyStopCheck Check);
