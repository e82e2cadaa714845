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
// The running program's own block, read through the file the process was
// started from, even if its name now points elsewhere.
TFileRange OpenOwnPayload();

// The file's bytes before any block (the bare program), for re-packing.
TFileRange ProgramPart(const std::shared_ptr<TFileHandle>& File);

// Writes Program, then the block WriteBlock writes, then the trailer, into
// Out (a new, empty file opened for reading and writing).
void WritePayload(TFileStream& Out, const TFileRange& Program, const std::function<void(TStream&)>& WriteBlock);
