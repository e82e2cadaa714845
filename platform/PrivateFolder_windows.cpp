/*
 * Creates a folder that only the running user may enter, and keeps it and its base in place by
 * holding handles that do not share deletion. CreateBelow holds and checks the base, builds an
 * access list with TUserOnlyDescriptor, creates the folder with it, then holds and checks the
 * result. Because the handles pin both folders, ordinary paths can be used afterwards. The
 * destructor has to let go of the folder before it can remove it.
 */
#include "platform/PrivateFolder.h"

#include "platform/FileUtils.h"
#include "platform/SysUtils.h"
#include "platform/WindowsErrors.h"
#include "platform/WindowsUser.h"

#include <windows.h>
#include <aclapi.h>
#include <bcrypt.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kNameAttempts = 100;
// Held open for the run: others may look in, nobody may move or delete.
constexpr DWORD kHeldFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// The sharing mode is enforced only for handles with data, execute or delete access.
// FILE_LIST_DIRECTORY and FILE_TRAVERSE provide that; with FILE_READ_ATTRIBUTES alone, the handle
// would not stop a rename or delete.
constexpr DWORD kHeldFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// Eight random letters and digits: 41 bits nobody can guess ahead.
std::string RandomFolderName() {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char Bytes[8];
  if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, Bytes, sizeof Bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    throw EFolderError("The installer could not make up a folder name: the system's random numbers are not "
                       "available.");
  std::string Name;
  for (const unsigned char B : Bytes) Name.push_back(kAlphabet[B % (sizeof kAlphabet - 1)]);
  return Name;
}

[[noreturn]] void CannotUse(const std::string& Folder, DWORD Error) {
  throw EFolderError("The installer cannot make its folder in \"" + Folder + "\": " + WindowsErrorText(Error) +
                     ". Check that you may write there, then start the installer again.");
}

// A folder opened as itself (never through a link or junction).
HANDLE HoldFolder(const std::string& Path) {
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  return ::CreateFileW(WidePath(Path).c_str(), kHeldFolderAccess, kHeldFolderShare, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// A security descriptor whose list grants the running user everything and
// nobody else anything, inheriting nothing from the folder above; what the
// folder holds inherits it.
class TUserOnlyDescriptor {
public:
  // Builds the parts in order, each pointing to the one before: the list, the descriptor, then the
  // attributes. A failed step returns early with FReady still false, which Attributes() reports as
  // null.
  TUserOnlyDescriptor() {
    FUserSid = CurrentUserSid();
    if (FUserSid.empty()) return;
    PSID Sid = static_cast<PSID>(FUserSid.data());
    EXPLICIT_ACCESSW Access{};
    Access.grfAccessPermissions = GENERIC_ALL;
    Access.grfAccessMode = SET_ACCESS;
    Access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    Access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    Access.Trustee.TrusteeType = TRUSTEE_IS_USER;
    // With TRUSTEE_IS_SID this field carries a pointer to the SID, not a name.
    Access.Trustee.ptstrName = static_cast<LPWSTR>(Sid);
    if (::SetEntriesInAclW(1, &Access, nullptr, &FAcl) != ERROR_SUCCESS) FAcl = nullptr;
    // The list must exist here: a descriptor with a present but null list would grant access to
    // everyone. SE_DACL_PROTECTED is what keeps out entries inherited from the parent.
    if (!FAcl || !::InitializeSecurityDescriptor(&FDescriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&FDescriptor, TRUE, FAcl, FALSE) ||
        !::SetSecurityDescriptorControl(&FDescriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
      return;
    FAttributes.nLength = sizeof FAttributes;
    FAttributes.lpSecurityDescriptor = &FDescriptor;
    FAttributes.bInheritHandle = FALSE;
    FReady = true;
  }
  ~TUserOnlyDescriptor() {
    // SetEntriesInAclW allocates the list with LocalAlloc, so LocalFree has to release it.
    if (FAcl) ::LocalFree(FAcl);
  }
  // A copy would point into the original's descriptor and free the same list twice.
  TUserOnlyDescriptor(const TUserOnlyDescriptor&) = delete;
  TUserOnlyDescriptor& operator=(const TUserOnlyDescriptor&) = delete;
  // Callers must test for null: CreateDirectoryW accepts it and would give the folder the default,
  // inherited rights.
  SECURITY_ATTRIBUTES* Attributes() { return FReady ? &FAttributes : nullptr; }

private:
  std::vector<unsigned char> FUserSid;
  PACL FAcl = nullptr;
  SECURITY_DESCRIPTOR FDescriptor{};
  SECURITY_ATTRIBUTES FAttributes{};
  bool FReady = false;
};

}  // namespace

std::unique_ptr<TPrivateFolder> TPrivateFolder::CreateBelow(const std::string& Base) {
  const std::string BasePath = IncludeTrailingPathDelimiter(Base);
  std::unique_ptr<TPrivateFolder> Folder(new TPrivateFolder);
  Folder->FBaseHandle = HoldFolder(BasePath);
  if (Folder->FBaseHandle == INVALID_HANDLE_VALUE) {
    // Taken before CheckPrivateFolder, whose own system calls may replace the last error.
    const DWORD Error = ::GetLastError();
    if (const std::string Why = CheckPrivateFolder(BasePath); !Why.empty()) throw EFolderError(Why);
    CannotUse(BasePath, Error);
  }
  // Checked while held: it cannot be swapped between the check and its use.
  if (const std::string Why = CheckPrivateFolder(BasePath); !Why.empty()) throw EFolderError(Why);

  TUserOnlyDescriptor Descriptor;
  if (!Descriptor.Attributes())
    throw EFolderError("The installer cannot make its folder in \"" + BasePath + "\" readable by you alone: " +
                       WindowsErrorText(::GetLastError()) + ".");
  for (int Attempt = 0; Folder->FHandle == kNoNativeFile; ++Attempt) {
    std::string Name = RandomFolderName();
    // The access list is applied as the folder is created, so there is no moment when it exists
    // with wider rights.
    if (!::CreateDirectoryW(WidePath(BasePath + Name).c_str(), Descriptor.Attributes())) {
      const DWORD Error = ::GetLastError();
      // Another random name is tried only when this one is taken, at most kNameAttempts times.
      if (Error == ERROR_ALREADY_EXISTS && Attempt < kNameAttempts) continue;
      CannotUse(BasePath, Error);
    }
    Folder->FName = std::move(Name);
    Folder->FHandle = HoldFolder(BasePath + Folder->FName);
    if (Folder->FHandle == INVALID_HANDLE_VALUE) {
      // Put back to the value the destructor tests, so that it does not try to close a handle that
      // was never opened.
      Folder->FHandle = kNoNativeFile;
      CannotUse(BasePath, ::GetLastError());
    }
  }
  Folder->FPath = BasePath + Folder->FName + PathDelim;
  // Checked after the folder is held, so what was checked cannot be exchanged before use.
  if (const std::string Why = CheckPrivateFolder(Folder->FPath); !Why.empty()) throw EFolderError(Why);
  Folder->FAccessPath = Folder->FPath;
  return Folder;
}

TPrivateFolder::~TPrivateFolder() {
  // Closed first: while this handle is open without delete sharing, RemoveDirectoryW would fail.
  // The base stays held until the removal is over, so the path still leads to the same place.
  if (FHandle != kNoNativeFile) ::CloseHandle(FHandle);
  if (FBaseHandle != kNoNativeFile) {
    // Succeeds only on an empty folder; one with contents stays and is reported on stderr.
    if (!FName.empty() && !::RemoveDirectoryW(WidePath(FPath).c_str())) {
      const DWORD Error = ::GetLastError();
      // A folder that is already gone needs no message.
      if (Error != ERROR_FILE_NOT_FOUND && Error != ERROR_PATH_NOT_FOUND)
        std::fprintf(stderr, "The folder \"%s\" could not be removed: %s.\n", FPath.c_str(),
                     WindowsErrorText(Error).c_str());
    }
    ::CloseHandle(FBaseHandle);
  }
}
