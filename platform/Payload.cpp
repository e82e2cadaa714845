/*
 * Finds, checks and writes the data block that sits between the program's bytes and a fixed-size
 * trailer at the end of the file. Reading starts from the trailer: its length gives the block's
 * start, and its CRC is then compared with the bytes, either at once or on another thread through
 * TPayloadCheck. Stream errors met on the way to a block are turned into EPayloadError by Fail.
 * WritePayload produces the layout the readers expect, so the two must change together.
 */
#include "platform/Payload.h"

#include "platform/SysUtils.h"

#include <climits>
#include <future>
#include <cstring>
#include <unistd.h>

namespace {

const char kTrailerMagic[8] = {'M', 'T', 'R', 'V', 'P', 'A', 'Y', '1'};
// The array has no terminating zero, so sizeof gives exactly 8; with the 8-byte length and 4-byte
// CRC this makes the 20 of kPayloadTrailerSize.
constexpr size_t kMagicSize = sizeof kTrailerMagic;
constexpr char kOwnProgram[] = "/proc/self/exe";

struct TTrailer {
  uint64_t Length;
  uint32_t Crc;
};

bool ParseTrailer(const char* P, TTrailer& T) {
  if (std::memcmp(P, kTrailerMagic, kMagicSize) != 0) return false;
  // The fields are read in the order WritePayload writes them.
  TMemoryStream Fields(std::string(P + kMagicSize, kPayloadTrailerSize - kMagicSize));
  T.Length = Fields.ReadUInt64();
  T.Crc = Fields.ReadUInt32();
  return true;
}

// The trailer of a file that ends in one whose length fits before it.
bool FindTrailer(const TFileHandle& File, int64_t Size, TTrailer& T) {
  // A file shorter than the trailer would give a negative read offset below.
  if (Size < static_cast<int64_t>(kPayloadTrailerSize)) return false;
  char Raw[kPayloadTrailerSize];
  ReadAt(File, Size - static_cast<int64_t>(kPayloadTrailerSize), Raw, sizeof Raw);
  return ParseTrailer(Raw, T);
}

[[noreturn]] void Fail(const std::string& FileName, const std::string& Why) {
  throw EPayloadError("The installer file \"" + FileName + "\" " + Why +
                      " Download the installer again; nothing has been installed.");
}

}  // namespace

std::string OwnExecutablePath() {
  char Buffer[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned count; a failure
  // gives an empty name.
  const ssize_t N = ::readlink(kOwnProgram, Buffer, sizeof Buffer - 1);
  if (N <= 0) return {};
  return std::string(Buffer, static_cast<size_t>(N));
}

namespace {

// The block before the trailer, its CRC not yet checked.
TFileRange FindPayload(const std::shared_ptr<TFileHandle>& File, uint32_t& Crc) {
  const std::string& Name = File->FileName();
  try {
    const int64_t Size = File->Size();
    TTrailer T{};
    if (!FindTrailer(*File, Size, T)) Fail(Name, "carries no installation data.");
    const int64_t Before = Size - static_cast<int64_t>(kPayloadTrailerSize);
    // Tested before the subtraction below, which would otherwise give a negative start. For a file
    // of 1320 bytes, Before is 1300; a length of 300 puts the block at 1000, and a length above
    // 1300 is refused.
    if (T.Length > static_cast<uint64_t>(Before)) Fail(Name, "is damaged: its installation data is cut short.");
    Crc = T.Crc;
    return {File, Before - static_cast<int64_t>(T.Length), static_cast<int64_t>(T.Length)};
  } catch (const EStreamError& E) {
    Fail(Name, "cannot be read (" + E.Message() + ").");
  }
}

void CheckCrc(const TFileRange& Block, uint32_t Crc) {
  const std::string& Name = Block.File->FileName();
  try {
    if (Crc32Of(Block) != Crc) Fail(Name, "is damaged: its installation data fails its checksum.");
  } catch (const EStreamError& E) {
    Fail(Name, "cannot be read (" + E.Message() + ").");
  }
}

std::shared_ptr<TFileHandle> OpenOwnProgram() {
  try {
    return TFileHandle::Open(kOwnProgram, OwnExecutablePath());
  } catch (const EStreamError& E) {
    Fail(OwnExecutablePath(), "cannot be read (" + E.Message() + ").");
  }
}

}  // namespace

struct TPayloadCheck::TState {
  std::future<void> Check;
};

TPayloadCheck::TPayloadCheck(TFileRange Block, uint32_t ExpectedCrc) : FState(std::make_unique<TState>()) {
  // The task holds its own copies of the range and the CRC, so it does not depend on the caller's
  // variables. An exception from CheckCrc is kept in the future until Verify asks for it.
  FState->Check = std::async(std::launch::async, [Block = std::move(Block), ExpectedCrc] { CheckCrc(Block, ExpectedCrc); });
}

TPayloadCheck::~TPayloadCheck() {
  // wait, unlike get, does not rethrow a failed check, which must not leave a destructor.
  if (FState->Check.valid()) FState->Check.wait();
}

void TPayloadCheck::Verify() {
  // get waits for the task and rethrows its failure. It also leaves the future invalid, so the
  // outcome is delivered once and a later call returns at once.
  if (FState->Check.valid()) FState->Check.get();
}

TFileRange FindOwnPayload(std::unique_ptr<TPayloadCheck>& Check) {
  uint32_t Crc = 0;
  const TFileRange Block = FindPayload(OpenOwnProgram(), Crc);
  // The block is returned while its CRC is still being computed; a mismatch comes to light only
  // through Check->Verify().
  Check = std::make_unique<TPayloadCheck>(Block, Crc);
  return Block;
}

TFileRange OpenPayload(const std::shared_ptr<TFileHandle>& File) {
  uint32_t Crc = 0;
  const TFileRange Block = FindPayload(File, Crc);
  CheckCrc(Block, Crc);
  return Block;
}

TFileRange OpenPayload(const std::string& FileName, const std::string& DisplayName) {
  std::shared_ptr<TFileHandle> File;
  try {
    File = TFileHandle::Open(FileName, DisplayName);
  } catch (const EStreamError& E) {
    Fail(DisplayName.empty() ? FileName : DisplayName, "cannot be read (" + E.Message() + ").");
  }
  return OpenPayload(File);
}

TFileRange ProgramPart(const std::shared_ptr<TFileHandle>& File) {
  const int64_t Size = File->Size();
  TTrailer T{};
  // FindTrailer comes first: once it succeeds, Size is at least the trailer's size and the
  // unsigned subtraction cannot wrap. A file without a fitting trailer counts as all program.
  if (!FindTrailer(*File, Size, T) ||
      T.Length > static_cast<uint64_t>(Size) - kPayloadTrailerSize)
    return {File, 0, Size};
  return {File, 0, Size - static_cast<int64_t>(kPayloadTrailerSize) - static_cast<int64_t>(T.Length)};
}

void WritePayload(TFileStream& Out, const TFileRange& Program, const std::function<void(TStream&)>& WriteBlock) {
  Out.CopyFrom(Program);
  const int64_t BlockStart = Out.Position();
  WriteBlock(Out);
  // Seeking to the end measures the block and also puts the position where the trailer belongs,
  // wherever WriteBlock left it.
  const int64_t BlockEnd = Out.Seek(0, TSeekOrigin::soEnd);
  const uint64_t Length = static_cast<uint64_t>(BlockEnd - BlockStart);
  // Read back what reached the file: the block's value lengths may have
  // been filled in after their bytes.
  const uint32_t Crc = Crc32At(Out.Handle(), BlockStart, BlockEnd - BlockStart);
  Out.WriteBuffer(kTrailerMagic, kMagicSize);
  Out.WriteUInt64(Length);
  Out.WriteUInt32(Crc);
}
