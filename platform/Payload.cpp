#include "platform/Payload.h"

#include "platform/SysUtils.h"

#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

const char kTrailerMagic[8] = {'M', 'T', 'R', 'V', 'P', 'A', 'Y', '1'};
constexpr size_t kMagicSize = sizeof kTrailerMagic;
constexpr char kOwnProgram[] = "/proc/self/exe";

struct TTrailer {
  uint64_t Length;
  uint32_t Crc;
};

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
  return ParseTrailer(Raw, T);
}

[[noreturn]] void Fail(const std::string& FileName, const std::string& Why) {
  throw EPayloadError("The installer file \"" + FileName + "\" " + Why +
                      " Download the installer again; nothing has been installed.");
}

}  // namespace

std::string OwnExecutablePath() {
  char Buffer[PATH_MAX];
  const ssize_t N = ::readlink(kOwnProgram, Buffer, sizeof Buffer - 1);
  if (N <= 0) return {};
  return std::string(Buffer, static_cast<size_t>(N));
}

TFileRange OpenPayload(const std::shared_ptr<TFileHandle>& File) {
  const std::string& Name = File->FileName();
  try {
    const int64_t Size = File->Size();
    TTrailer T{};
    if (!FindTrailer(*File, Size, T)) Fail(Name, "carries no installation data.");
    const int64_t Before = Size - static_cast<int64_t>(kPayloadTrailerSize);
    if (T.Length > static_cast<uint64_t>(Before)) Fail(Name, "is damaged: its installation data is cut short.");
    const TFileRange Block{File, Before - static_cast<int64_t>(T.Length), static_cast<int64_t>(T.Length)};
    if (Crc32Of(Block) != T.Crc) Fail(Name, "is damaged: its installation data fails its checksum.");
    return Block;
  } catch (const EStreamError& E) {
    Fail(Name, "cannot be read (" + E.Message() + ").");
  }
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

// The running program through the file it was started from: its name may
// point elsewhere by now, and messages use that name all the same.
TFileRange OpenOwnPayload() { return OpenPayload(kOwnProgram, OwnExecutablePath()); }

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
  const int64_t BlockEnd = Out.Seek(0, TSeekOrigin::soEnd);
  const uint64_t Length = static_cast<uint64_t>(BlockEnd - BlockStart);
  // Read back what reached the file: the block's value lengths may have
  // been filled in after their bytes.
  const uint32_t Crc = Crc32At(Out.Handle(), BlockStart, BlockEnd - BlockStart);
  Out.WriteBuffer(kTrailerMagic, kMagicSize);
  Out.WriteUInt64(Length);
  Out.WriteUInt32(Crc);
}
