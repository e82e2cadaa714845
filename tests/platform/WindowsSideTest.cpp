// The Windows side of the platform layer's system services, on the real
// system calls (under Wine here): the private folder's access list, the
// private-folder check's refusals, library loading with the system's error
// text, files as bytes, the folders the system names, the program's own
// file.
#include "TestUtils.h"
#include "payload/Payload.h"
#include "platform/Classes.h"
#include "platform/FileRange.h"
#include "platform/FileUtils.h"
#include "platform/LibraryLoader.h"
#include "platform/PrivateFolder.h"
#include "platform/RunningProgram.h"
#include "platform/SysFolders.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
// The platform layer's DeleteFile, not the system's macro.
#undef DeleteFile

#include <cstdint>
#include <vector>

namespace {

// Runs the platform layer against the real Windows calls and checks what the system then reports.
// The helpers at the top go to the Windows API directly, so a folder's access list is read and
// altered without the code under test. Narrow paths pass through Wide before they reach a wide
// call. AccessListOf and UserSid hand back SIDs as plain byte vectors, which can be compared with
// == and outlive the system buffers they came from. The tests build their files in scratch folders
// and lean on scopes to close streams and to remove the private folder before the closing checks.
std::wstring Wide(const std::string& Path) {
  const std::string Native = NativePathDelimiters(Path);
  // A source length of -1 means up to and including the terminator, so N counts it too: "C:\a"
  // gives 5.
  const int N = ::MultiByteToWideChar(CP_ACP, 0, Native.c_str(), -1, nullptr, 0);
  std::wstring Out(static_cast<size_t>(N), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, Native.c_str(), -1, Out.data(), N);
  // Drops the converted terminator, which would otherwise count as a character of the string.
  Out.pop_back();
  return Out;
}

// The allowed entries of Path's access list.
struct TAccessList {
  std::vector<std::pair<std::vector<unsigned char>, ACCESS_MASK>> Allowed;
};

TAccessList AccessListOf(const std::string& Path) {
  TAccessList List;
  PACL Dacl = nullptr;
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  EXPECT_EQ(::GetNamedSecurityInfoW(Wide(Path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &Dacl, nullptr, &Descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  // The failure is already recorded above; the empty list lets the caller go on to its own checks.
  if (!Descriptor) return List;
  // Dacl points into Descriptor, so the entries must be copied before LocalFree. A null Dacl, an
  // object without an access list, gives an empty result.
  for (DWORD I = 0; Dacl && I < Dacl->AceCount; ++I) {
    void* Entry = nullptr;
    ::GetAce(Dacl, I, &Entry);
    const auto* Header = static_cast<const ACE_HEADER*>(Entry);
    // Other kinds of entry, such as denials, are laid out or meant differently and are passed
    // over.
    if (Header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* Allowed = static_cast<const ACCESS_ALLOWED_ACE*>(Entry);
    // SidStart is only the first word of a SID of variable length that runs on past the struct,
    // hence the size from GetLengthSid.
    auto* Sid = reinterpret_cast<const unsigned char*>(&Allowed->SidStart);
    List.Allowed.push_back({std::vector<unsigned char>(Sid, Sid + ::GetLengthSid(const_cast<DWORD*>(&Allowed->SidStart))),
                            Allowed->Mask});
  }
  ::LocalFree(Descriptor);
  return List;
}

std::vector<unsigned char> UserSid() {
  HANDLE Token = nullptr;
  ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &Token);
  // The first query has no buffer and serves only to learn the size; the second fills the buffer.
  DWORD Size = 0;
  ::GetTokenInformation(Token, TokenUser, nullptr, 0, &Size);
  std::vector<unsigned char> Buffer(Size);
  ::GetTokenInformation(Token, TokenUser, Buffer.data(), Size, &Size);
  ::CloseHandle(Token);
  // The SID pointer leads into Buffer, so its bytes are copied out before Buffer goes.
  PSID Sid = reinterpret_cast<TOKEN_USER*>(Buffer.data())->User.Sid;
  auto* Bytes = static_cast<unsigned char*>(Sid);
  return std::vector<unsigned char>(Bytes, Bytes + ::GetLengthSid(Sid));
}

// Gives Everyone the right to write into Folder.
void LetEveryoneWrite(const std::string& Folder) {
  EXPLICIT_ACCESSW Access{};
  // For a folder these are two names of the same bit: the right to create files in it.
  Access.grfAccessPermissions = FILE_ADD_FILE | FILE_WRITE_DATA;
  // GRANT_ACCESS adds to the rights already in the old list, so the folder stays usable by the
  // test itself.
  Access.grfAccessMode = GRANT_ACCESS;
  Access.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  Access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  // A writable array, because the trustee's name field is a pointer to non-const characters.
  wchar_t Everyone[] = L"EVERYONE";
  Access.Trustee.ptstrName = Everyone;
  PACL Old = nullptr;
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  // An ASSERT in this helper ends only the helper; the calling test carries on.
  ASSERT_EQ(::GetNamedSecurityInfoW(Wide(Folder).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &Old, nullptr, &Descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  PACL New = nullptr;
  // Old lies inside Descriptor, which therefore has to live until the merged list is built. New is
  // a separate allocation with its own LocalFree.
  ASSERT_EQ(::SetEntriesInAclW(1, &Access, Old, &New), static_cast<DWORD>(ERROR_SUCCESS));
  std::wstring Name = Wide(Folder);
  ASSERT_EQ(::SetNamedSecurityInfoW(Name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, New,
                                    nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  ::LocalFree(New);
  ::LocalFree(Descriptor);
}

}  // namespace

TEST(WindowsPrivateFolder, GrantsTheUserAloneAndIsRemovedAtTheEnd) {
  TScratchDir Scratch;
  // Declared outside the scope so that the path is still known once the folder object has gone.
  std::string Path;
  {
    const auto Folder = TPrivateFolder::CreateBelow(Scratch.Path);
    Path = Folder->Path();
    EXPECT_EQ(Path.back(), '\\');
    EXPECT_EQ(Folder->AccessPath(), Path);
    EXPECT_TRUE(DirectoryExists(Path));
    // Windows keeps the list as it was made (the user alone, inheriting
    // nothing); Wine keeps none, turns it into the Unix mode (nothing for
    // others) and reads back the system's and the owner's entries. Either
    // way nobody else is let in.
    const TAccessList List = AccessListOf(Path);
    bool UserHasAll = false;
    for (const auto& [Sid, Mask] : List.Allowed) {
      PSID Entry = const_cast<unsigned char*>(Sid.data());
      if (Sid == UserSid()) {
        // All bits of FILE_ALL_ACCESS must be present; a mask that merely overlaps does not count.
        UserHasAll = (Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
        continue;
      }
      // Besides the user, only the system and the administrators may appear, the entries that Wine
      // reports.
      EXPECT_TRUE(::IsWellKnownSid(Entry, WinLocalSystemSid) || ::IsWellKnownSid(Entry, WinBuiltinAdministratorsSid))
          << "an entry for someone else, mask " << Mask;
    }
    EXPECT_TRUE(UserHasAll);
    // An empty answer means the folder is accepted; a refusal is a sentence.
    EXPECT_EQ(CheckPrivateFolder(Path), "");
    // Held without delete sharing: nobody moves it away meanwhile.
    EXPECT_FALSE(::MoveFileW(Wide(Path.substr(0, Path.size() - 1)).c_str(), Wide(Scratch / "moved").c_str()));
  }
  // Leaving the scope destroyed the folder object, and that alone must have removed the folder.
  EXPECT_FALSE(DirectoryExists(Path));
}

TEST(WindowsPrivateFolder, RefusesWhatIsNoPrivateFolderOfOurs) {
  TScratchDir Scratch;
  struct TCase {
    const char* Fault;
    std::string Folder;
    // Puts the fault in place just before the check, so building the table touches no files.
    std::function<void()> Make;
    const char* Sentence;
  };
  const std::vector<TCase> Cases = {
      {"missing", Scratch / "missing", [] {}, "cannot be used"},
      {"a file", Scratch / "file", [&] { WriteAll(Scratch / "file", "x"); }, "is not a folder"},
      {"writable by everyone", Scratch / "open", [&] {
         ForceDirectories(Scratch / "open");
         LetEveryoneWrite(Scratch / "open");
       }, "can be written by other users"},
  };
  for (const TCase& C : Cases) {
    C.Make();
    EXPECT_NE(CheckPrivateFolder(C.Folder).find(C.Sentence), std::string::npos)
        << C.Fault << ": " << CheckPrivateFolder(C.Folder);
    // Creating a private folder below a refused one must fail as well, so a caller that skips the
    // check is still stopped.
    EXPECT_THROW(TPrivateFolder::CreateBelow(C.Folder), EFolderError) << C.Fault;
  }
}

TEST(WindowsLibraryLoader, LoadsByFullPathAndSaysWhyNot) {
  using TInit = int32_t(__stdcall*)(void*);
  TInit Init = nullptr;
  {
    TLibrary Library;
    // EntryPoint ties a name to the slot that receives its address, and the slot's type gives the
    // signature used for the call.
    ASSERT_TRUE(Library.Load(SUPPORT_FILES_DIR, "UNACEV2.DLL", {EntryPoint("ACEInitDll", Init)}))
        << Library.LastError();
    EXPECT_NE(Init, nullptr);
  }
  TLibrary Lacking;
  TInit Missing = nullptr;
  // The same file loaded a moment ago, so the missing name is the only cause of this refusal, and
  // the library must not count as loaded.
  EXPECT_FALSE(Lacking.Load(SUPPORT_FILES_DIR, "UNACEV2.DLL", {EntryPoint("NoSuchEntry", Missing)}));
  EXPECT_NE(Lacking.LastError().find("lacks the entry point NoSuchEntry"), std::string::npos);
  EXPECT_FALSE(Lacking.Loaded());
  TScratchDir Scratch;
  TLibrary Absent;
  EXPECT_FALSE(Absent.Load(Scratch.Path, "absent.dll", {}));
  // The path and the system's own sentence.
  EXPECT_NE(Absent.LastError().find("absent.dll: "), std::string::npos) << Absent.LastError();
  // The message has to be longer than the folder and "absent.dll: " together, which shows that
  // some text follows without fixing its wording or language.
  EXPECT_GT(Absent.LastError().size(), std::string("absent.dll: ").size() + Scratch.Path.size());
  // Not a library at all.
  WriteAll(Scratch / "text.dll", "not a library");
  TLibrary Text;
  EXPECT_FALSE(Text.Load(Scratch.Path, "text.dll", {}));
}

TEST(WindowsFiles, BytesAsTheyAreAtSixtyFourBitOffsets) {
  TScratchDir Scratch;
  // The length is given because the text holds a NUL. Text mode would alter "\r\n" and could take
  // \x1a for the end of the file, so either mistake changes what is read back.
  const std::string Bytes("line\r\nend\n\x1a\0tail", 15);
  const std::string Path = Scratch / "bytes.bin";
  {
    TFileStream Out(Path, TFileStream::fmCreate);
    Out.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    // Past 4 GiB: the offsets are 64-bit (the file stays sparse where the
    // file system allows).
    EXPECT_EQ(Out.Seek(int64_t(5) << 30, TSeekOrigin::soBeginning), int64_t(5) << 30);
    // One byte at offset 5368709120 makes the size 5368709121. Cut to 32 bits, the offset would be
    // 1073741824 and the size check would fail.
    Out.WriteBuffer("Z", 1);
  }
  const auto File = TFileHandle::Open(Path);
  EXPECT_EQ(File->Size(), (int64_t(5) << 30) + 1);
  std::string Back(Bytes.size(), '\0');
  ReadAt(*File, 0, Back.data(), static_cast<int64_t>(Back.size()));
  EXPECT_EQ(Back, Bytes);
  char Last = 0;
  ReadAt(*File, int64_t(5) << 30, &Last, 1);
  EXPECT_EQ(Last, 'Z');
  // The offset equals the size, so no byte is left: a short read throws and does not return
  // quietly.
  EXPECT_THROW(ReadAt(*File, (int64_t(5) << 30) + 1, &Last, 1), EReadError);
}

TEST(WindowsFiles, WritesAtomicallyOverAnOldFileAndNamesAFailure) {
  TScratchDir Scratch;
  const std::string Path = Scratch / "target.txt";
  WriteAll(Path, "old");
  // 0 means success and anything else is an error code. A missing parent folder is reported and
  // not created.
  EXPECT_EQ(WriteFileAtomically(Path, "new", 3), 0);
  EXPECT_EQ(ReadAll(Path), "new");
  EXPECT_NE(WriteFileAtomically(Scratch / "missing/target.txt", "x", 1), 0);
  EXPECT_TRUE(DeleteFile(Path));
  EXPECT_FALSE(DeleteFile(Path));
  // Read straight after the failed delete, before another call can change errno.
  EXPECT_EQ(errno, ENOENT);
}

TEST(WindowsFiles, PathsTakeEitherSeparator) {
  // The file name begins after the last separator of either kind, and the separators in the path
  // stay as they were written.
  EXPECT_EQ(ExtractFilePath("C:\\a\\b/c.txt"), "C:\\a\\b/");
  EXPECT_EQ(ExtractFileName("C:\\a\\b/c.txt"), "c.txt");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\a"), "C:\\a\\");
  // A trailing "/" already counts as a delimiter, so no backslash is added.
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:/a/"), "C:/a/");
  EXPECT_EQ(NativePathDelimiters("Installer/x/"), "Installer\\x\\");
  TScratchDir Scratch;
  EXPECT_TRUE(ForceDirectories(NativePathDelimiters(Scratch / "a/b/c")));
  EXPECT_TRUE(DirectoryExists(Scratch / "a\\b\\c"));
  // A folder is not a non-folder, and neither is a name with nothing behind it; only something
  // that exists and is no folder answers true.
  EXPECT_TRUE(NonFolderAt(Scratch.Path + "a") == false);
  WriteAll(Scratch / "f", "x");
  EXPECT_TRUE(NonFolderAt(Scratch / "f"));
  EXPECT_FALSE(NonFolderAt(Scratch / "none"));
}

TEST(WindowsFolders, TheSystemsTemporaryAndShellFolders) {
  const std::string Temp = SystemFolders().TempPath();
  // Stops the test here, since back() on an empty string is undefined.
  ASSERT_FALSE(Temp.empty());
  EXPECT_EQ(Temp.back(), '\\');
  EXPECT_TRUE(DirectoryExists(Temp));
  EXPECT_TRUE(SystemFolders().FreeSpace(Temp).has_value());
  EXPECT_TRUE(DirectoryExists(SystemFolders().WindowsDir()));
  EXPECT_TRUE(DirectoryExists(SystemFolders().SystemDir()));
  const std::optional<std::string> AppData = SystemFolders().ShellFolder("AppData");
  ASSERT_TRUE(AppData.has_value());
  EXPECT_FALSE(AppData->empty());
  // An unknown name gives an optional that holds an empty string; one without a value would not
  // compare equal.
  EXPECT_EQ(SystemFolders().ShellFolder("NoSuchFolder"), std::string());
}

TEST(WindowsPayload, TheProgramsOwnFileIsReadAndNamed) {
  const std::string Own = RunningProgramFile();
  ASSERT_FALSE(Own.empty());
  EXPECT_TRUE(FileExists(Own));
  // Tied to the name the test program is built under, so renaming the target means changing this
  // too.
  EXPECT_EQ(ExtractFileName(Own), "platform_windows_tests.exe");
  std::unique_ptr<TPayloadCheck> Check;
  try {
    FindOwnPayload(Check);
    FAIL() << "a test program carries no payload";
  } catch (const EPayloadError& E) {
    // The message must quote the full path, so the user can tell which file was examined.
    EXPECT_NE(E.Message().find("\"" + Own + "\" carries no installation data"), std::string::npos) << E.Message();
  }
}
