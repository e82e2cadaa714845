#include "install/UnAceV2.h"

#include "platform/LibraryLoader.h"

#include <cstring>

namespace {

TLibrary UnAceLibrary;

struct TUnAceEntryPoints {
  decltype(&ACEInitDll) InitDll = nullptr;
  decltype(&ACEReadArchiveData) ReadArchiveData = nullptr;
  decltype(&ACEList) List = nullptr;
  decltype(&ACETest) Test = nullptr;
  decltype(&ACEExtract) Extract = nullptr;
} EntryPoints;

constexpr size_t kFileListBufferSize = 32768;
constexpr size_t kCommentBufferSize = 8192;

// Both stay all zeros: empty strings for the extraction record.
char FileListBuffer[kFileListBufferSize];
char CommentBuffer[kCommentBufferSize];
char EmptyText[1];

// Copies Text with its NUL into Buffer; false when it does not fit.
bool CopyWhole(char (&Buffer)[kAcePathBufferSize], const std::string& Text) {
  if (Text.size() >= kAcePathBufferSize || Text.find('\0') != std::string::npos) return false;
  std::memcpy(Buffer, Text.c_str(), Text.size() + 1);
  return true;
}

}  // namespace

bool LoadUnAceLibrary(const std::string& Folder) {
  TUnAceEntryPoints& E = EntryPoints;
  const bool Loaded =
      UnAceLibrary.Load(Folder, "UnAceV2.Dll",
                        {EntryPoint("ACEInitDll", E.InitDll), EntryPoint("ACEReadArchiveData", E.ReadArchiveData),
                         EntryPoint("ACEList", E.List), EntryPoint("ACETest", E.Test),
                         EntryPoint("ACEExtract", E.Extract)});
  if (!Loaded) EntryPoints = TUnAceEntryPoints{};
  return Loaded;
}

void UnloadUnAceLibrary() {
  UnAceLibrary.Unload();
  EntryPoints = TUnAceEntryPoints{};
}

bool UnAceLibraryLoaded() { return UnAceLibrary.Loaded() && EntryPoints.Extract != nullptr; }

char* AceCommentBuffer() { return CommentBuffer; }

int32_t CallAceInitDll(AceInitData& Init) {
  if (!UnAceLibraryLoaded()) return kAceLibraryNotLoaded;
  return EntryPoints.InitDll(&Init);
}

int32_t AceExtractArchive(const std::string& ArchivePath, const std::string& Destination, const std::string& Text,
                          int32_t Flag) {
  if (!UnAceLibraryLoaded()) return kAceLibraryNotLoaded;
  static char DestinationBuffer[kAcePathBufferSize];
  static char TextBuffer[kAcePathBufferSize];
  if (!CopyWhole(DestinationBuffer, Destination)) return kAceDestinationTooLong;
  if (!CopyWhole(TextBuffer, Text)) return kAceDestinationTooLong;
  AceExtractData Record{};
  Record.Reserved0 = EmptyText;
  Record.Reserved4 = FileListBuffer;
  Record.Reserved8 = EmptyText;
  Record.Reserved12 = 0;
  Record.DestinationDir = DestinationBuffer;
  Record.Flags = static_cast<uint32_t>(Flag);
  Record.Password = TextBuffer;
  return EntryPoints.Extract(ArchivePath.c_str(), &Record);
}

namespace {

// The record of a listing or a test: every text empty (an encrypted entry's
// password comes through the request callback).
AceExtractData ReadingRecord() {
  AceExtractData Record{};
  Record.Reserved0 = EmptyText;
  Record.Reserved4 = FileListBuffer;
  Record.Reserved8 = EmptyText;
  Record.Password = EmptyText;
  return Record;
}

}  // namespace

int32_t AceListArchive(const std::string& ArchivePath) {
  if (!UnAceLibraryLoaded()) return kAceLibraryNotLoaded;
  AceExtractData Record = ReadingRecord();
  return EntryPoints.List(ArchivePath.c_str(), &Record);
}

int32_t AceTestArchive(const std::string& ArchivePath) {
  if (!UnAceLibraryLoaded()) return kAceLibraryNotLoaded;
  AceExtractData Record = ReadingRecord();
  return EntryPoints.Test(ArchivePath.c_str(), &Record);
}
