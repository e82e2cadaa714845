#pragma once
// Byte streams: the storage reads and writes its records through these, so
// the same code serves a file, a block of design data or a memory buffer.

#include "platform/FileRange.h"

#include <cstdint>
#include <string>
#include <vector>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;
  // Raw transfers: return how many bytes moved, never throw for a short count.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t Value) { Seek(Value, TSeekOrigin::soBeginning); }
  int64_t Size();
  int64_t Remaining() { return Size() - Position(); }

  // Exact transfers: a short count is an error (EReadError / EWriteError).
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  int32_t ReadInt32();
  void WriteInt32(int32_t Value);
  uint32_t ReadUInt32() { return static_cast<uint32_t>(ReadInt32()); }
  void WriteUInt32(uint32_t Value) { WriteInt32(static_cast<int32_t>(Value)); }
  uint64_t ReadUInt64();
  void WriteUInt64(uint64_t Value);

  // Hands the next Count bytes over as a range of the file under the
  // stream, without reading them, and moves past them. False when the
  // stream is not a file (the bytes must then be read); EReadError when
  // fewer than Count bytes remain.
  virtual bool ReadAsRange(int64_t Count, TFileRange& Range);
  // Writes the range's bytes at the position, in pieces.
  virtual void CopyFrom(const TFileRange& Range);
};

class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string Bytes) : FData(std::move(Bytes)) {}

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

  // Resizes the block once, keeping its start; the position stays.
  void SetSize(int64_t NewSize);
  void Clear();
  const char* Memory() const { return FData.data(); }
  char* Memory() { return FData.data(); }
  const std::string& Bytes() const { return FData; }

private:
  std::string FData;
  int64_t FPosition = 0;
};

// A file opened for the whole life of the object.
class TFileStream : public TStream {
public:
  enum TMode { fmOpenRead, fmCreate };
  TFileStream(const std::string& FileName, TMode Mode);
  // Takes over an open file (closed with the stream).
  explicit TFileStream(TNativeFile Handle) : FHandle(Handle) {}
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // In the kernel where it can.
  void CopyFrom(const TFileRange& Range) override;
  TNativeFile Handle() const { return FHandle; }

private:
  TNativeFile FHandle = kNoNativeFile;
};

// Reads a range of a file; the range is all the stream sees.
class TFileRangeStream : public TStream {
public:
  explicit TFileRangeStream(TFileRange Range) : FRange(std::move(Range)) {}

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  bool ReadAsRange(int64_t Count, TFileRange& Range) override;

private:
  TFileRange FRange;
  int64_t FPosition = 0;
};

// A list of lines. When Sorted, additions keep the order and Find is a
// binary search; lines compare without regard to ASCII letter case unless
// CaseSensitive.
class TStringList {
public:
  bool Sorted = false;
  bool CaseSensitive = false;

  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  const std::string& operator[](int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  int Add(const std::string& S);
  void Clear() { FItems.clear(); }
  // Copies the lines of Source (keeping this list's own sorting).
  void Assign(const TStringList& Source);
  // True when found; Index is the match or the insertion point.
  bool Find(const std::string& S, int& Index) const;
  int IndexOf(const std::string& S) const;

private:
  int Compare(const std::string& A, const std::string& B) const;
  std::vector<std::string> FItems;
};
