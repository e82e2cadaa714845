#include "install/UnAceV2.h"

#include "platform/LibraryLoader.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kFileListBufferSize = 32768;
constexpr size_t kCommentBufferSize = 8192;
constexpr uint32_t kCommentBufferUsable = kCommentBufferSize - 1;

struct TUnAceEntryPoints {
  decltype(&ACEInitDll) InitDll = nullptr;
  decltype(&ACEReadArchiveData) ReadArchiveData = nullptr;
  decltype(&ACEList) List = nullptr;
  decltype(&ACETest) Test = nullptr;
  decltype(&ACEExtract) Extract = nullptr;
};

// The library and what it keeps the addresses of from its initialisation:
// one per process, as the library itself is.
struct TUnAceBinding {
  TLibrary Library;
  TUnAceEntryPoints EntryPoints;
  std::array<char, kCommentBufferSize> CommentBuffer{};
  std::array<char, kAcePathBufferSize> TemporaryFolder{};
};

TUnAceBinding UnAce;

// The buffers of one call: the extraction record points into them while the
// library works. The file list stays all zeros, an empty string.
struct TAceCallBuffers {
  std::array<char, kFileListBufferSize> FileList{};
  std::array<char, kAcePathBufferSize> Destination{};
  std::array<char, kAcePathBufferSize> Text{};
  char Empty[1] = {};

  // The record every call takes: empty strings where the library wants
  // them.
  AceExtractData Record() {
    AceExtractData R{};
    R.Reserved0 = Empty;
    R.Reserved4 = FileList.data();
    R.Reserved8 = Empty;
    R.Reserved12 = 0;
    R.Password = Empty;
    return R;
  }
};

// Copies Text with its NUL into Buffer; false when it does not fit.
bool CopyWhole(std::array<char, kAcePathBufferSize>& Buffer, const std::string& Text) {
  if (Text.size() >= Buffer.size() || Text.find('\0') != std::string::npos) return false;
  std::memcpy(Buffer.data(), Text.c_str(), Text.size() + 1);
  return true;
}

}  // namespace

bool LoadUnAceLibrary(const std::string& Folder) {
  TUnAceEntryPoints& E = UnAce.EntryPoints;
  return UnAce.Library.Load(Folder, "UnAceV2.Dll",
                            {EntryPoint("ACEInitDll", E.InitDll), EntryPoint("ACEReadArchiveData", E.ReadArchiveData),
                             EntryPoint("ACEList", E.List), EntryPoint("ACETest", E.Test),
                             EntryPoint("ACEExtract", E.Extract)});
}

const std::string& UnAceLibraryError() { return UnAce.Library.LastError(); }

void UnloadUnAceLibrary() {
  UnAce.Library.Unload();
  UnAce.EntryPoints = TUnAceEntryPoints{};
}

bool UnAceLibraryLoaded() { return UnAce.Library.Loaded() && UnAce.EntryPoints.Extract != nullptr; }

int32_t CallAceInitDll(AceInitData& Init, const std::string& TemporaryFolder) {
  if (!UnAceLibraryLoaded()) return kAceLibraryNotLoaded;
  UnAce.CommentBuffer.fill('\0');
  // The folder is asked with room for 255 characters; a longer one is cut.
  std::snprintf(UnAce.TemporaryFolder.data(), UnAce.TemporaryFolder.size(), "%s", TemporaryFolder.c_str());
  Init.CommentBuf = UnAce.CommentBuffer.data();
  Init.CommentBufSize = kCommentBufferUsable;
  Init.TemporaryDir = UnAce.TemporaryFolder.data();
  return UnAce.EntryPoints.InitDll(&Init);
}

int32_t AceExtractArchive(const std::string& ArchivePath, const std::string& Destination, const std::string& Text,
                          int32_t Flag) {
  if (!UnAceLibraryLoaded()) return kAceLibraryNotLoaded;
  const auto Buffers = std::make_unique<TAceCallBuffers>();
  if (!CopyWhole(Buffers->Destination, Destination)) return kAceDestinationTooLong;
  if (!CopyWhole(Buffers->Text, Text)) return kAceDestinationTooLong;
  AceExtractData Record = Buffers->Record();
  Record.DestinationDir = Buffers->Destination.data();
  Record.Flags = static_cast<uint32_t>(Flag);
  Record.Password = Buffers->Text.data();
  return UnAce.EntryPoints.Extract(ArchivePath.c_str(), &Record);
}

int32_t AceListArchive(const std::string& ArchivePath) {
  if (!UnAceLibraryLoaded()) return kAceLibraryNotLoaded;
  const auto Buffers = std::make_unique<TAceCallBuffers>();
  AceExtractData Record = Buffers->Record();
  return UnAce.EntryPoints.List(ArchivePath.c_str(), &Record);
}

int32_t AceTestArchive(const std::string& ArchivePath) {
  if (!UnAceLibraryLoaded()) return kAceLibraryNotLoaded;
  const auto Buffers = std::make_unique<TAceCallBuffers>();
  AceExtractData Record = Buffers->Record();
  return UnAce.EntryPoints.Test(ArchivePath.c_str(), &Record);
}

