#include "install/UnAceV2.h"

#include "platform/FileUtils.h"

#include <dlfcn.h>

namespace {
void* LibraryHandle = nullptr;
const char* const kEntryPoints[] = {"ACEInitDll", "ACEReadArchiveData", "ACEList", "ACETest", "ACEExtract"};
constexpr int32_t kNotReady = -1;
}  // namespace

bool LoadUnAceLibrary(const std::string& Folder) {
  if (LibraryHandle) return true;
  const std::string Path = ResolveFileNameCase(IncludeTrailingPathDelimiter(Folder) + "UnAceV2.Dll");
  LibraryHandle = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!LibraryHandle) return false;
  for (const char* Name : kEntryPoints)
    if (!::dlsym(LibraryHandle, Name)) {
      UnloadUnAceLibrary();
      return false;
    }
  return true;
}

void UnloadUnAceLibrary() {
  if (LibraryHandle) ::dlclose(LibraryHandle);
  LibraryHandle = nullptr;
}

int32_t InitUnAce() { return kNotReady; }

int32_t AceExtractArchive(const std::string&, const std::string&, const std::string&, int32_t) {
  return kNotReady;
}
