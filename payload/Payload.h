#pragma once
// The block an installer carries at the end of its own program file, and the
// trailer that finds and checks it:
//   block bytes, then "MTRVPAY1" (8 bytes), u64 block length, u32 CRC-32 of
//   the block (little-endian).
// The block is checked and used where it lies: it is read in pieces, never
// loaded whole.

#include "platform/Classes.h"
#include "platform/FileRange.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

constexpr size_t kPayloadTrailerSize = 20;

// The program file of the running process, by name (for messages).
std::string OwnExecutablePath();

// Finds the block at the end of the file and checks its CRC. Throws
// EPayloadError with a message for the user when it is missing or damaged.
TFileRange OpenPayload(const std::string& FileName, const std::string& DisplayName = "");
TFileRange OpenPayload(const std::shared_ptr<TFileHandle>& File);
// A block's CRC, checked once its stored files have been written: their
// bytes are checked as they are copied out (CopyRangeTo), so a release of
// real size is read once, and only the rest of the block is read here.
// Nothing in the block may be used (loaded, run, shown) before Verify().
class TPayloadCheck {
public:
  TPayloadCheck(TFileRange Block, uint32_t ExpectedCrc);
  ~TPayloadCheck();
  TPayloadCheck(const TPayloadCheck&) = delete;
  TPayloadCheck& operator=(const TPayloadCheck&) = delete;

  // Checks the block (the first call only); throws EPayloadError when it
  // is damaged.
  void Verify();
  // Whether Verify found the block whole.
  bool Verified() const;

private:
  struct TState;
  std::unique_ptr<TState> FState;
};

// The running program's own block, found by its trailer and read through
// the file the process was started from (even if its name now points
// elsewhere); its CRC is being checked by Check, which the caller must
// Verify before the block is used.
TFileRange FindOwnPayload(std::unique_ptr<TPayloadCheck>& Check);

// The file's bytes before any block (the bare program), for re-packing.
TFileRange ProgramPart(const std::shared_ptr<TFileHandle>& File);

// Writes Program, then the block WriteBlock writes, then the trailer, into
// Out (a new, empty file opened for reading and writing).
void WritePayload(TFileStream& Out, const TFileRange& Program, const std::function<void(TStream&)>& WriteBlock);
