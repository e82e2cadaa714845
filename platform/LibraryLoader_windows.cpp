#include "platform/LibraryLoader.h"

#include "platform/FileUtils.h"
#include "platform/WindowsErrors.h"

#include <windows.h>

bool TLibrary::Load(const std::string& Folder, const std::string& Name,
                    const std::vector<TEntryPoint>& EntryPoints) {
  if (FHandle) return true;
  FLastError.clear();
  // The full path: a bare name would search the program's folder, the
  // system's folders and PATH. What the library needs in turn is looked for
  // beside it first.
  // The loader takes only the system's own separator.
  const std::string Path = NativePathDelimiters(IncludeTrailingPathDelimiter(Folder) + Name);
  // A library that cannot be loaded is reported by us, not by a box of the
  // system's asking for a disk.
  DWORD PreviousMode = 0;
  ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &PreviousMode);
  HMODULE Module = ::LoadLibraryExW(WidePath(Path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD Error = ::GetLastError();
  ::SetThreadErrorMode(PreviousMode, nullptr);
  if (!Module) {
    FLastError = Path + ": " + WindowsErrorText(Error);
    return false;
  }
  FHandle = Module;
  // The entry points are exported under their plain names (the libraries'
  // module-definition files), stdcall as they are.
  return BindAll(Path, EntryPoints, [](void* Handle, const char* Name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(Handle), Name));
  });
}

void TLibrary::Unload() {
  if (FHandle) ::FreeLibrary(static_cast<HMODULE>(FHandle));
  FHandle = nullptr;
}
