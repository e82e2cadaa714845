#include "install/UnAceV2.h"

#include "platform/LibraryLoader.h"

namespace {
TLibrary UnAceLibrary;
// The library's entry points; the calls through them arrive with the decoder.
struct TUnAceEntryPoints {
  void* InitDll = nullptr;
  void* ReadArchiveData = nullptr;
  void* List = nullptr;
  void* Test = nullptr;
  void* Extract = nullptr;
} EntryPoints;
constexpr int32_t kNotReady = -1;
}  // namespace

bool LoadUnAceLibrary(const std::string& Folder) {
  TUnAceEntryPoints& E = EntryPoints;
  return UnAceLibrary.Load(Folder, "UnAceV2.Dll",
                           {EntryPoint("ACEInitDll", E.InitDll), EntryPoint("ACEReadArchiveData", E.ReadArchiveData),
                            EntryPoint("ACEList", E.List), EntryPoint("ACETest", E.Test),
                            EntryPoint("ACEExtract", E.Extract)});
}

void UnloadUnAceLibrary() {
  UnAceLibrary.Unload();
  EntryPoints = TUnAceEntryPoints{};
}

int32_t InitUnAce() { return kNotReady; }

int32_t AceExtractArchive(const std::string&, const std::string&, const std::string&, int32_t) {
  return kNotReady;
}
