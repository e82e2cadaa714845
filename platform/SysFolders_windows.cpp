/*
 * Answers the folder questions through Win32 and shell calls. Each path arrives as UTF-16 in a
 * fixed buffer and goes through NarrowFromWide before it leaves. A failed lookup turns into empty
 * text, an empty list or no value, depending on what the caller's return type can express.
 */
#include "platform/SysFolders.h"

#include "platform/FileUtils.h"
#include "platform/WindowsErrors.h"

#include <windows.h>
#include <shlobj.h>
// Ours returns 8-bit text.
#undef GetTempPath

namespace {

std::string WindowsFolder(UINT (WINAPI* Query)(LPWSTR, UINT)) {
  wchar_t Buffer[MAX_PATH + 1];
  const UINT Length = Query(Buffer, MAX_PATH + 1);
  // Zero means failure. When the buffer is too small the call returns the size it needs, not a
  // copied length, so Buffer must not be read then.
  if (Length == 0 || Length > MAX_PATH) return {};
  return NarrowFromWide(std::wstring(Buffer, Length));
}

std::optional<std::string> KnownFolder(int Csidl) {
  wchar_t Buffer[MAX_PATH + 1];
  if (FAILED(::SHGetFolderPathW(nullptr, Csidl, nullptr, SHGFP_TYPE_CURRENT, Buffer))) return std::nullopt;
  return NarrowFromWide(Buffer);
}

// Stops at three characters so that a drive root such as "C:\" keeps its delimiter, while
// "C:\Windows\" becomes "C:\Windows".
std::string WithoutTrailingDelimiter(std::string Path) {
  while (Path.size() > 3 && IsPathDelimiter(Path.back())) Path.pop_back();
  return Path;
}

}  // namespace

// The user's temporary folder as the system names it (TMP, TEMP, the
// profile's own), the one candidate there is.
std::vector<std::string> GetTempCandidates() {
  wchar_t Buffer[MAX_PATH + 2];
  const DWORD Length = ::GetTempPathW(MAX_PATH + 2, Buffer);
  // The longest path this call returns has MAX_PATH + 1 characters, and the buffer's extra place
  // holds the terminating null.
  if (Length == 0 || Length > MAX_PATH + 1) return {};
  const std::string Temp = IncludeTrailingPathDelimiter(NarrowFromWide(std::wstring(Buffer, Length)));
  // GetTempPathW does not check that the folder it names exists.
  if (!DirectoryExists(Temp)) return {};
  return {Temp};
}

std::string GetTempPath() {
  const std::vector<std::string> Candidates = GetTempCandidates();
  return Candidates.empty() ? IncludeTrailingPathDelimiter(WindowsFolder(::GetWindowsDirectoryW)) + "Temp\\"
                            : Candidates.front();
}

std::optional<int64_t> TFolderProvider::FreeSpace(const std::string& Path) const {
  ULARGE_INTEGER ForCaller;
  // The first figure honours the user's disk quota, so it can be lower than the free space of the
  // whole volume.
  if (!::GetDiskFreeSpaceExW(WidePath(Path).c_str(), &ForCaller, nullptr, nullptr)) return std::nullopt;
  return static_cast<int64_t>(ForCaller.QuadPart);
}

std::string TSystemFolders::TempPath() const { return GetTempPath(); }
std::vector<std::string> TSystemFolders::TempCandidates() const { return GetTempCandidates(); }
std::string TSystemFolders::WindowsDir() const { return WithoutTrailingDelimiter(WindowsFolder(::GetWindowsDirectoryW)); }
std::string TSystemFolders::SystemDir() const { return WithoutTrailingDelimiter(WindowsFolder(::GetSystemDirectoryW)); }
std::string TSystemFolders::ProgramFilesDir() const {
  return WithoutTrailingDelimiter(KnownFolder(CSIDL_PROGRAM_FILES).value_or(""));
}

std::optional<std::string> TSystemFolders::ShellFolder(const std::string& ValueName) const {
  // Zero cannot mark an unknown name, because it is itself a valid CSIDL (CSIDL_DESKTOP).
  int Csidl = -1;
  if (ValueName == "Desktop") Csidl = CSIDL_DESKTOPDIRECTORY;
  if (ValueName == "Personal") Csidl = CSIDL_PERSONAL;
  if (ValueName == "My Pictures") Csidl = CSIDL_MYPICTURES;
  if (ValueName == "AppData") Csidl = CSIDL_APPDATA;
  if (Csidl < 0) return std::string();
  // A known name whose lookup fails gives no value, whereas an unknown name gave empty text above.
  return KnownFolder(Csidl);
}

const TFolderProvider& SystemFolders() {
  static const TSystemFolders Instance;
  return Instance;
}
