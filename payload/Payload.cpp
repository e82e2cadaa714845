/*
 * Finds, checks and writes the data block that sits between a program's image and a trailer at the
 * very end of the same file. Readers work backwards from the end: the trailer gives the block's
 * length, which gives its start, and whatever precedes that is the program. Opening a named file
 * checks the block's CRC at once, while the running program's own block is returned unchecked
 * together with a TPayloadCheck whose Verify does it later. Writing goes forwards and puts the
 * trailer last.
 */
#include "payload/Payload.h"

#include "platform/RunningProgram.h"
#include "platform/SysUtils.h"

#include "common/crc32.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

const char kTrailerMagic[8] = {'M', 'T', 'R', 'V', 'P', 'A', 'Y', '1'};
constexpr size_t kMagicSize = sizeof kTrailerMagic;

struct TTrailer {
  uint64_t Length;
  uint32_t Crc;
};

// The fields are read in the order WritePayload writes them: length, then CRC. T stays untouched
// when the magic differs.
bool ParseTrailer(const char* P, TTrailer& T) {
  if (std::memcmp(P, kTrailerMagic, kMagicSize) != 0) return false;
  TMemoryStream Fields(std::string(P + kMagicSize, kPayloadTrailerSize - kMagicSize));
  T.Length = Fields.ReadUInt64();
  T.Crc = Fields.ReadUInt32();
  return true;
}

// The trailer of a file that ends in one whose length fits before it.
bool FindTrailer(const TFileHandle& File, int64_t Size, TTrailer& T) {
  if (Size < static_cast<int64_t>(kPayloadTrailerSize)) return false;
  char Raw[kPayloadTrailerSize];
  ReadAt(File, Size - static_cast<int64_t>(kPayloadTrailerSize), Raw, sizeof Raw);
  // Length is not compared with the file here, so each caller must do that before using it.
  return ParseTrailer(Raw, T);
}

// Why continues the sentence after the file name and brings its own full stop.
[[noreturn]] void Fail(const std::string& FileName, const std::string& Why) {
  throw EPayloadError("The installer file \"" + FileName + "\" " + Why +
                      " Download the installer again; nothing has been installed.");
}

}  // namespace

std::string OwnExecutablePath() { return RunningProgramName(); }

namespace {

// The block before the trailer, its CRC not yet checked.
TFileRange FindPayload(const std::shared_ptr<TFileHandle>& File, uint32_t& Crc) {
  const std::string& Name = File->FileName();
  try {
    const int64_t Size = File->Size();
    TTrailer T{};
    if (!FindTrailer(*File, Size, T)) Fail(Name, "carries no installation data.");
    const int64_t Before = Size - static_cast<int64_t>(kPayloadTrailerSize);
    // Compared while still unsigned, since a huge length would turn negative in the casts below.
    // With 980 bytes before the trailer and a length of 300, the block starts at 680.
    if (T.Length > static_cast<uint64_t>(Before)) Fail(Name, "is damaged: its installation data is cut short.");
    Crc = T.Crc;
    return {File, Before - static_cast<int64_t>(T.Length), static_cast<int64_t>(T.Length)};
  } catch (const EStreamError& E) {
    Fail(Name, "cannot be read (" + E.Message() + ").");
  }
}

// The block's CRC-32, taking the CRCs of its pieces that were already read
// (the stored files, as they were copied out) and reading only the rest.
uint32_t Crc32Reusing(const TFileRange& Block) {
  std::vector<TFileHandle::TRangeCrc> Known = Block.File->RangeCrcs();
  // The loop below only moves forward, so the pieces must come in order of offset.
  std::sort(Known.begin(), Known.end(), [](const auto& A, const auto& B) { return A.Offset < B.Offset; });
  uint32_t Crc = 0;
  int64_t At = Block.Offset;
  auto Append = [&Crc](uint32_t Piece, int64_t Length) {
    Crc = checksum::crc32Combine(Crc, Piece, static_cast<uint64_t>(Length));
  };
  for (const TFileHandle::TRangeCrc& Piece : Known) {
    // A piece copied twice, or one outside the block, adds nothing.
    if (Piece.Offset < At || Piece.Length > Block.End() - Piece.Offset) continue;
    // The gap before the piece is read from the file. For a block from 100 to 200 with 120 to 150
    // known, only 100 to 120 and 150 to 200 are read.
    Append(Crc32At(Block.File->Fd(), At, Piece.Offset - At), Piece.Offset - At);
    Append(Piece.Crc, Piece.Length);
    At = Piece.Offset + Piece.Length;
  }
  Append(Crc32At(Block.File->Fd(), At, Block.End() - At), Block.End() - At);
  return Crc;
}

void CheckCrc(const TFileRange& Block, uint32_t Crc) {
  const std::string& Name = Block.File->FileName();
  try {
    if (Crc32Reusing(Block) != Crc) Fail(Name, "is damaged: its installation data fails its checksum.");
  } catch (const EStreamError& E) {
    Fail(Name, "cannot be read (" + E.Message() + ").");
  }
}

std::shared_ptr<TFileHandle> OpenOwnProgram() {
  try {
    return TFileHandle::Open(RunningProgramFile(), OwnExecutablePath());
  } catch (const EStreamError& E) {
    Fail(OwnExecutablePath(), "cannot be read (" + E.Message() + ").");
  }
}

}  // namespace

// Done means the check was begun, Whole that it passed.
struct TPayloadCheck::TState {
  TFileRange Block;
  uint32_t ExpectedCrc;
  bool Done = false;
  bool Whole = false;
};

TPayloadCheck::TPayloadCheck(TFileRange Block, uint32_t ExpectedCrc)
    : FState(std::make_unique<TState>(TState{std::move(Block), ExpectedCrc})) {}

TPayloadCheck::~TPayloadCheck() = default;

void TPayloadCheck::Verify() {
  if (FState->Done) return;
  // Set before the check, so after a failure another call returns without throwing; Verified still
  // answers false then.
  FState->Done = true;
  CheckCrc(FState->Block, FState->ExpectedCrc);
  FState->Whole = true;
}

bool TPayloadCheck::Verified() const { return FState->Whole; }

TFileRange FindOwnPayload(std::unique_ptr<TPayloadCheck>& Check) {
  uint32_t Crc = 0;
  const TFileRange Block = FindPayload(OpenOwnProgram(), Crc);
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

// A file without a trailer, or with a length that does not fit, counts as program from end to end.
TFileRange ProgramPart(const std::shared_ptr<TFileHandle>& File) {
  const int64_t Size = File->Size();
  TTrailer T{};
  if (!FindTrailer(*File, Size, T) ||
      T.Length > static_cast<uint64_t>(Size) - kPayloadTrailerSize)
    return {File, 0, Size};
  return {File, 0, Size - static_cast<int64_t>(kPayloadTrailerSize) - static_cast<int64_t>(T.Length)};
}

void WritePayload(TFileStream& Out, const TFileRange& Program, const std::function<void(TStream&)>& WriteBlock) {
  Out.CopyFrom(Program);
  const int64_t BlockStart = Out.Position();
  WriteBlock(Out);
  // WriteBlock may leave the position anywhere, so the end is sought, which also places the
  // trailer after the block.
  const int64_t BlockEnd = Out.Seek(0, TSeekOrigin::soEnd);
  const uint64_t Length = static_cast<uint64_t>(BlockEnd - BlockStart);
  // Read back what reached the file: the block's value lengths may have
  // been filled in after their bytes.
  const uint32_t Crc = Crc32At(Out.Handle(), BlockStart, BlockEnd - BlockStart);
  Out.WriteBuffer(kTrailerMagic, kMagicSize);
  Out.WriteUInt64(Length);
  Out.WriteUInt32(Crc);
}
