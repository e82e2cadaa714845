#include "platform/Payload.h"

#include "platform/Classes.h"
#include "platform/Crc32.h"
#include "platform/SysUtils.h"

#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

const char kTrailerMagic[8] = {'M', 'T', 'R', 'V', 'P', 'A', 'Y', '1'};

uint64_t GetLE(const char* P, int Bytes) {
  uint64_t V = 0;
  for (int I = Bytes - 1; I >= 0; --I) V = V << 8 | static_cast<uint8_t>(P[I]);
  return V;
}

void PutLE(std::string& Out, uint64_t V, int Bytes) {
  for (int I = 0; I < Bytes; ++I) Out.push_back(static_cast<char>(V >> (8 * I)));
}

struct TTrailer {
  uint64_t Length;
  uint32_t Crc;
};

bool ParseTrailer(const char* P, TTrailer& T) {
  if (std::memcmp(P, kTrailerMagic, 8) != 0) return false;
  T.Length = GetLE(P + 8, 8);
  T.Crc = static_cast<uint32_t>(GetLE(P + 16, 4));
  return true;
}

[[noreturn]] void Fail(const std::string& FileName, const std::string& Why) {
  throw EPayloadError("The installer file \"" + FileName + "\" " + Why +
                      " Download the installer again; nothing has been installed.");
}

}  // namespace

std::string OwnExecutablePath() {
  char Buffer[PATH_MAX];
  const ssize_t N = ::readlink("/proc/self/exe", Buffer, sizeof Buffer - 1);
  if (N <= 0) return {};
  return std::string(Buffer, static_cast<size_t>(N));
}

std::string ReadPayload(const std::string& FileName) {
  try {
    TFileStream File(FileName, TFileStream::fmOpenRead);
    const int64_t Size = File.Size();
    char Raw[kPayloadTrailerSize];
    TTrailer T{};
    if (Size < static_cast<int64_t>(kPayloadTrailerSize)) Fail(FileName, "carries no installation data.");
    File.SetPosition(Size - static_cast<int64_t>(kPayloadTrailerSize));
    File.ReadBuffer(Raw, sizeof Raw);
    if (!ParseTrailer(Raw, T)) Fail(FileName, "carries no installation data.");
    if (T.Length > static_cast<uint64_t>(Size) - kPayloadTrailerSize)
      Fail(FileName, "is damaged: its installation data is cut short.");
    std::string Block(static_cast<size_t>(T.Length), '\0');
    File.SetPosition(Size - static_cast<int64_t>(kPayloadTrailerSize) - static_cast<int64_t>(T.Length));
    File.ReadBuffer(Block.data(), static_cast<int64_t>(Block.size()));
    if (Crc32(Block.data(), Block.size()) != T.Crc)
      Fail(FileName, "is damaged: its installation data fails its checksum.");
    return Block;
  } catch (const EStreamError& E) {
    Fail(FileName, "cannot be read (" + E.Message() + ").");
  }
}

std::string StripPayload(const std::string& FileBytes) {
  TTrailer T{};
  if (FileBytes.size() < kPayloadTrailerSize ||
      !ParseTrailer(FileBytes.data() + FileBytes.size() - kPayloadTrailerSize, T) ||
      T.Length > FileBytes.size() - kPayloadTrailerSize)
    return FileBytes;
  return FileBytes.substr(0, FileBytes.size() - kPayloadTrailerSize - static_cast<size_t>(T.Length));
}

std::string AppendPayload(const std::string& ProgramBytes, const std::string& Block) {
  std::string Out = ProgramBytes;
  Out += Block;
  Out.append(kTrailerMagic, 8);
  PutLE(Out, Block.size(), 8);
  PutLE(Out, Crc32(Block.data(), Block.size()), 4);
  return Out;
}
