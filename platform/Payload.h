#pragma once
// The block an installer carries at the end of its own program file, and the
// trailer that finds and checks it:
//   block bytes, then "MTRVPAY1" (8 bytes), u64 block length, u32 CRC-32 of
//   the block (little-endian).

#include <cstdint>
#include <string>

constexpr size_t kPayloadTrailerSize = 20;

// The program file of the running process.
std::string OwnExecutablePath();

// Reads the block at the end of FileName. Throws EPayloadError with a
// message for the user when it is missing or damaged.
std::string ReadPayload(const std::string& FileName);

// The file's bytes without any block (the bare program), for re-packing.
std::string StripPayload(const std::string& FileBytes);

// Program bytes followed by Block and its trailer.
std::string AppendPayload(const std::string& ProgramBytes, const std::string& Block);
