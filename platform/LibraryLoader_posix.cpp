#include "platform/LibraryLoader.h"

#include "platform/FileUtils.h"

#include <dlfcn.h>

bool TLibrary::Load(const std::string& Folder, const std::string& Name,
                    const std::vector<TEntryPoint>& EntryPoints) {
  if (FHandle) return true;
  FLastError.clear();
  // dlopen needs a path: a bare name would search the system's folders.
  const std::string Path = ResolveFileNameCase(IncludeTrailingPathDelimiter(Folder) + Name);
  FHandle = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!FHandle) {
    const char* Why = ::dlerror();
    FLastError = Why ? Why : "the library could not be loaded";
    return false;
  }
  for (const TEntryPoint& E : EntryPoints) {
    void* Address = ::dlsym(FHandle, E.Name);
    if (!Address) {
      FLastError = Path + " lacks the entry point " + E.Name;
      Unload();
      return false;
    }
    E.Bind(Address);
  }
  return true;
}

void TLibrary::Unload() {
  if (FHandle) ::dlclose(FHandle);
  FHandle = nullptr;
}
