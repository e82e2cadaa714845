#include "platform/Classes.h"

#include "platform/SysUtils.h"

#include "common/little_endian.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>

int64_t TStream::Size() {
  const int64_t Here = Position();
  const int64_t End = Seek(0, TSeekOrigin::soEnd);
  Seek(Here, TSeekOrigin::soBeginning);
  return End;
}

// What did arrive before a short count stays consumed; the position is not put back.
void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count < 0 || Read(Buffer, Count) != Count)
    throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count < 0 || Write(Buffer, Count) != Count)
    throw EWriteError("Stream write error");
}

int32_t TStream::ReadInt32() {
  unsigned char Bytes[4];
  ReadBuffer(Bytes, 4);
  return static_cast<int32_t>(le::get32(Bytes));
}

void TStream::WriteInt32(int32_t Value) {
  unsigned char Bytes[4];
  le::put32(Bytes, static_cast<uint32_t>(Value));
  WriteBuffer(Bytes, 4);
}

uint64_t TStream::ReadUInt64() {
  unsigned char Bytes[8];
  ReadBuffer(Bytes, 8);
  return le::get64(Bytes);
}

void TStream::WriteUInt64(uint64_t Value) {
  unsigned char Bytes[8];
  le::put64(Bytes, Value);
  WriteBuffer(Bytes, 8);
}

bool TStream::ReadAsRange(int64_t, TFileRange&) { return false; }

void TStream::CopyFrom(const TFileRange& Range) {
  constexpr int64_t kChunk = 1 << 20;
  std::vector<char> Buffer(static_cast<size_t>(std::min(Range.Length, kChunk)));
  for (int64_t Done = 0; Done < Range.Length;) {
    const int64_t N = std::min(Range.Length - Done, kChunk);
    ReadAt(*Range.File, Range.Offset + Done, Buffer.data(), N);
    WriteBuffer(Buffer.data(), N);
    Done += N;
  }
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  const int64_t Available = static_cast<int64_t>(FData.size()) - FPosition;
  // Seek allows a position past the end, where Available is negative and nothing is read. With 10
  // bytes, position 7 and Count 5, three bytes come back.
  const int64_t N = std::clamp<int64_t>(Count, 0, std::max<int64_t>(Available, 0));
  if (N > 0) std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(N));
  FPosition += N;
  return N;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const auto End = static_cast<size_t>(FPosition + Count);
  // Grows the data when needed and never shrinks it; a gap left by seeking past the end is filled
  // with zeros. Four bytes, position 6 and a write of 2 give 8 bytes, with bytes 4 and 5 zero.
  if (End > FData.size()) FData.resize(End);
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition += Count;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case TSeekOrigin::soBeginning: FPosition = Offset; break;
    case TSeekOrigin::soCurrent: FPosition += Offset; break;
    case TSeekOrigin::soEnd: FPosition = static_cast<int64_t>(FData.size()) + Offset; break;
  }
  FPosition = std::max<int64_t>(FPosition, 0);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  FData.resize(static_cast<size_t>(std::max<int64_t>(NewSize, 0)));
  // Shrinking below the position pulls it back to the new end.
  FPosition = std::min<int64_t>(FPosition, static_cast<int64_t>(FData.size()));
}

void TMemoryStream::Clear() {
  // The swap gives the memory back, which clear() need not do.
  std::string().swap(FData);
  FPosition = 0;
}

TFileStream::TFileStream(const std::string& FileName, TMode Mode) {
  int Error = 0;
  FHandle = OpenNativeFile(FileName, Mode == fmCreate ? TNativeOpen::CreateReadWrite : TNativeOpen::Read, Error);
  if (FHandle == kNoNativeFile)
    throw EFOpenError("Cannot open file \"" + FileName + "\". " + std::strerror(Error) + ".");
}

TFileStream::~TFileStream() {
  CloseNativeFile(FHandle);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  int64_t Done = 0;
  while (Done < Count) {
    int Error = 0;
    const int64_t N = ReadNativeFile(FHandle, static_cast<char*>(Buffer) + Done, static_cast<size_t>(Count - Done), Error);
    if (N <= 0) break;
    Done += N;
  }
  return Done;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  int64_t Done = 0;
  while (Done < Count) {
    int Error = 0;
    const int64_t N =
        WriteNativeFile(FHandle, static_cast<const char*>(Buffer) + Done, static_cast<size_t>(Count - Done), Error);
    if (N <= 0) break;
    Done += N;
  }
  return Done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int Whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : Origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  return SeekNativeFile(FHandle, Offset, Whence);
}

void TFileStream::CopyFrom(const TFileRange& Range) {
  if (const int Error = CopyRangeTo(Range, FHandle))
    throw EWriteError(std::string("Stream write error: ") + std::strerror(Error) + ".");
}

int64_t TFileRangeStream::Read(void* Buffer, int64_t Count) {
  const int64_t N = std::clamp<int64_t>(Count, 0, std::max<int64_t>(FRange.Length - FPosition, 0));
  // With Offset 100, Length 50 and position 40, a Count of 20 is cut to 10 bytes, read from file
  // offset 140.
  if (N > 0) ReadAt(*FRange.File, FRange.Offset + FPosition, Buffer, N);
  FPosition += N;
  return N;
}

int64_t TFileRangeStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case TSeekOrigin::soBeginning: FPosition = Offset; break;
    case TSeekOrigin::soCurrent: FPosition += Offset; break;
    case TSeekOrigin::soEnd: FPosition = FRange.Length + Offset; break;
  }
  FPosition = std::clamp<int64_t>(FPosition, 0, FRange.Length);
  return FPosition;
}

bool TFileRangeStream::ReadAsRange(int64_t Count, TFileRange& Range) {
  // Sub comes first: if it throws, the position has not moved.
  Range = FRange.Sub(FPosition, Count);
  FPosition += Count;
  return true;
}

int TStringList::Compare(const std::string& A, const std::string& B) const {
  if (CaseSensitive) return A.compare(B);
  const size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    // tolower is undefined for most negative values, which a plain char can hold.
    const int CA = std::tolower(static_cast<unsigned char>(A[I]));
    const int CB = std::tolower(static_cast<unsigned char>(B[I]));
    if (CA != CB) return CA < CB ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// Relies on the lines already being in Compare's order; setting Sorted on a filled list does not
// sort it. In "a", "c", a search for "b" moves Lo to 1, then Hi to 0, and leaves Index at 1,
// between the two.
bool TStringList::Find(const std::string& S, int& Index) const {
  int Lo = 0, Hi = Count() - 1;
  while (Lo <= Hi) {
    const int Mid = (Lo + Hi) / 2;
    const int C = Compare(FItems[static_cast<size_t>(Mid)], S);
    if (C == 0) {
      Index = Mid;
      return true;
    }
    if (C < 0) Lo = Mid + 1; else Hi = Mid - 1;
  }
  Index = Lo;
  return false;
}

int TStringList::IndexOf(const std::string& S) const {
  int Index = -1;
  if (Sorted) return Find(S, Index) ? Index : -1;
  for (int I = 0; I < Count(); ++I)
    if (Compare(FItems[static_cast<size_t>(I)], S) == 0) return I;
  return -1;
}

int TStringList::Add(const std::string& S) {
  if (!Sorted) {
    FItems.push_back(S);
    return Count() - 1;
  }
  int Index = 0;
  // Whether it was found does not matter: an equal line is kept as a duplicate, in front of the
  // match.
  Find(S, Index);
  FItems.insert(FItems.begin() + Index, S);
  return Index;
}

void TStringList::Assign(const TStringList& Source) {
  // Clear would empty the source too.
  if (&Source == this) return;
  Clear();
  for (const std::string& S : Source.FItems) Add(S);
}
