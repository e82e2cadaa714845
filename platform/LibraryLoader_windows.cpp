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
  // module-definition files), stdcall as they are. Every address is looked
  // up before any is handed out: a library that lacks one leaves the
  // binding's pointers as they were.
  std::vector<void*> Addresses;
  std::string Missing;
  for (const TEntryPoint& E : EntryPoints) {
    Addresses.push_back(reinterpret_cast<void*>(::GetProcAddress(Module, E.Name)));
    if (!Addresses.back()) Missing += (Missing.empty() ? "" : ", ") + std::string(E.Name);
  }
  if (!Missing.empty()) {
    FLastError = Path + " lacks the entry point" + (Missing.find(',') == std::string::npos ? " " : "s ") + Missing;
    Unload();
    return false;
  }
  for (size_t I = 0; I < EntryPoints.size(); ++I) EntryPoints[I].Bind(Addresses[I]);
  return true;
}

void TLibrary::Unload() {
  if (FHandle) ::FreeLibrary(static_cast<HMODULE>(FHandle));
  FHandle = nullptr;
}
