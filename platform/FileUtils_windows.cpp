#include "platform/FileUtils.h"

#include "platform/FileRange.h"
#include "platform/SysUtils.h"
#include "platform/WindowsErrors.h"
#include "platform/WindowsUser.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// Ours takes an 8-bit path.
#undef DeleteFile

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::optional<WIN32_FILE_ATTRIBUTE_DATA> AttributesOf(const std::string& Path) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  if (!::GetFileAttributesExW(WidePath(Path).c_str(), GetFileExInfoStandard, &Data)) return std::nullopt;
  return Data;
}

// A folder's path without the separators it ends in, a root kept whole.
std::string WithoutTrailingDelimiters(const std::string& Folder) {
  std::string F = Folder;
  while (F.size() > 1 && IsPathDelimiter(F.back()) && !(F.size() == 3 && F[1] == ':')) F.pop_back();
  return F;
}

struct TLocalFree {
  void operator()(void* P) const { ::LocalFree(P); }
};

// Accounts that may write anywhere anyway: the system itself and the
// administrators.
bool IsTrustedAccount(PSID Sid) {
  return ::IsWellKnownSid(Sid, WinLocalSystemSid) || ::IsWellKnownSid(Sid, WinBuiltinAdministratorsSid) ||
         ::IsWellKnownSid(Sid, WinCreatorOwnerSid);
}

constexpr ACCESS_MASK kWriteRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | WRITE_DAC |
    WRITE_OWNER | DELETE | GENERIC_WRITE | GENERIC_ALL;

}  // namespace

bool FileExists(const std::string& Path) {
  const auto Data = AttributesOf(Path);
  return Data && !(Data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& Path) {
  const auto Data = AttributesOf(Path);
  return Data && (Data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<int64_t> FileSizeOf(const std::string& Path) {
  const auto Data = AttributesOf(Path);
  if (!Data) return std::nullopt;
  return static_cast<int64_t>((static_cast<uint64_t>(Data->nFileSizeHigh) << 32) | Data->nFileSizeLow);
}

// The system's own rule (GetFullPathNameW), in the program's code page
// both ways: the C++ library's paths give their text back as UTF-8.
std::string AbsolutePath(const std::string& Path) {
  const std::wstring Given = WidePath(Path.empty() ? "." : Path);
  std::wstring Full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD N = ::GetFullPathNameW(Given.c_str(), static_cast<DWORD>(Full.size()), Full.data(), nullptr);
    if (N == 0) return Path;
    if (N < Full.size()) {
      Full.resize(N);
      break;
    }
    Full.resize(N + 1);
  }
  std::string Absolute = NarrowFromWide(Full);
  while (Absolute.size() > 3 && IsPathDelimiter(Absolute.back())) Absolute.pop_back();
  return Absolute;
}

TPathKind PathKindAt(const std::string& Path) {
  const DWORD Attributes = ::GetFileAttributesW(WidePath(Path).c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES) return TPathKind::Nothing;
  // A reparse point (a link, a junction) is never taken for a folder.
  const bool Folder = (Attributes & FILE_ATTRIBUTE_DIRECTORY) && !(Attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  return Folder ? TPathKind::Folder : TPathKind::Other;
}

// A folder's access rights are not weighed ahead here: the run names the
// folder that refuses a file when it happens.
bool FolderWritable(const std::string&) { return true; }

// The system finds names without regard to letter case itself.
std::string ResolveFileNameCase(const std::string& Path) { return Path; }

bool ForceDirectories(const std::string& Path, unsigned Mode) {
  std::string Ignored;
  return ForceDirectories(Path, Mode, Ignored);
}

bool ForceDirectories(const std::string& Path, unsigned, std::string& Why) {
  if (Path.empty()) throw EFolderError("Unable to create a folder: no folder name was given.");
  unsigned long FirstError = 0;
  for (size_t I = 1; I <= Path.size(); ++I) {
    if (I == Path.size() || IsPathDelimiter(Path[I])) {
      const std::string Prefix = Path.substr(0, I);
      // "C:" and "\\server" are no folders to make.
      if (Prefix.size() == 2 && Prefix[1] == ':') continue;
      if (!DirectoryExists(Prefix) && !::CreateDirectoryW(WidePath(Prefix).c_str(), nullptr) && FirstError == 0)
        FirstError = ::GetLastError();
    }
  }
  if (DirectoryExists(Path)) return true;
  Why = WindowsErrorText(FirstError != 0 && FirstError != ERROR_ALREADY_EXISTS ? FirstError : ERROR_DIRECTORY);
  return false;
}

// A folder is private when it is a real folder (no reparse point: a link
// or a junction could be pointed elsewhere), the running user owns it (or
// the administrators do, as for every folder an administrator's process
// makes), and no one else but the system and the administrators may write
// to it.
std::string CheckPrivateFolder(const std::string& Folder) {
  const std::string F = WithoutTrailingDelimiters(Folder);
  const DWORD Attributes = ::GetFileAttributesW(WidePath(F).c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES)
    return "The folder \"" + Folder + "\" cannot be used: " + WindowsErrorText(::GetLastError()) + ".";
  if (Attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return "The folder \"" + Folder +
           "\" is a link, so files placed there could be swapped by someone else. "
           "Remove the link and start the installer again.";
  if (!(Attributes & FILE_ATTRIBUTE_DIRECTORY))
    return "\"" + Folder + "\" is not a folder. Remove it and start the installer again.";

  PSID Owner = nullptr;
  PACL Dacl = nullptr;
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  const DWORD Error =
      ::GetNamedSecurityInfoW(WidePath(F).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &Owner, nullptr, &Dacl, nullptr, &Descriptor);
  if (Error != ERROR_SUCCESS)
    return "The folder \"" + Folder + "\" cannot be checked: " + WindowsErrorText(Error) + ".";
  std::unique_ptr<void, TLocalFree> Held(Descriptor);
  std::vector<unsigned char> User = CurrentUserSid();
  PSID UserSid = User.empty() ? nullptr : static_cast<PSID>(User.data());
  if (Owner && UserSid && !::EqualSid(Owner, UserSid) && !IsTrustedAccount(Owner))
    return "The folder \"" + Folder +
           "\" belongs to another user, so its files cannot be trusted. "
           "Remove it and start the installer again.";
  // No list at all lets everybody do everything.
  if (!Dacl)
    return "The folder \"" + Folder +
           "\" can be written by other users, so its files cannot be trusted. "
           "Remove it, then start the installer again.";
  for (DWORD I = 0; I < Dacl->AceCount; ++I) {
    void* Entry = nullptr;
    if (!::GetAce(Dacl, I, &Entry)) continue;
    const auto* Header = static_cast<const ACE_HEADER*>(Entry);
    if (Header->AceType != ACCESS_ALLOWED_ACE_TYPE || (Header->AceFlags & INHERIT_ONLY_ACE)) continue;
    const auto* Allowed = static_cast<const ACCESS_ALLOWED_ACE*>(Entry);
    PSID Sid = const_cast<DWORD*>(&Allowed->SidStart);
    if ((Allowed->Mask & kWriteRights) == 0) continue;
    if ((UserSid && ::EqualSid(Sid, UserSid)) || IsTrustedAccount(Sid)) continue;
    return "The folder \"" + Folder +
           "\" can be written by other users, so its files cannot be trusted. "
           "Remove it, then start the installer again.";
  }
  return {};
}

int WriteFileAtomically(const std::string& Path, const std::function<int(TNativeFile Fd)>& Fill) {
  const std::string Temp =
      ExtractFilePath(Path) + "." + ExtractFileName(Path) + "." + std::to_string(::GetCurrentProcessId()) + ".tmp";
  const std::wstring WideTemp = WidePath(Temp);
  HANDLE File = ::CreateFileW(WideTemp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) return ErrnoFromWindowsError(::GetLastError());
  int Error = Fill(File);
  if (!::CloseHandle(File) && Error == 0) Error = ErrnoFromWindowsError(::GetLastError());
  // A library loaded from Path keeps its file: the replacement then fails
  // (the system refuses to move over a file in use), and the old file stays.
  if (Error == 0 &&
      !::MoveFileExW(WideTemp.c_str(), WidePath(Path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    Error = ErrnoFromWindowsError(::GetLastError());
  if (Error != 0) ::DeleteFileW(WideTemp.c_str());
  return Error;
}

// errno says why, as the callers read it on both systems.
bool DeleteFile(const std::string& Path) {
  if (::DeleteFileW(WidePath(Path).c_str())) return true;
  errno = ErrnoFromWindowsError(::GetLastError());
  return false;
}
