// The Windows side of file_system.h: handles, UTF-16 names, and the native
// calls that act relative to an open folder (the system's own form of the
// POSIX *at calls). Every handle is binary (Win32 has no text mode; only
// the C library's descriptors do), every offset 64-bit. A reparse point
// (a symbolic link or a junction) at a child's name is opened as itself
// (FILE_OPEN_REPARSE_POINT), never followed. Folders we work in are held
// without FILE_SHARE_DELETE: nobody can rename or replace one while its
// handle is open, which is what keeps a relative name's meaning fixed.
#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#include <winternl.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "common/file_system.h"

namespace files {
namespace {

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Others may read and write in a folder of ours, but never move it.
constexpr ULONG kShareFolder = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
// Seconds from 1601-01-01 (FILETIME's epoch) to 1970-01-01.
constexpr int64_t kFileTimeEpochOffset = 11644473600;
constexpr int64_t kFileTimeUnitsPerSecond = 10000000;

// Text in a code page to UTF-16; nothing when it is not valid there (such
// a name cannot be given to the system as it is).
std::optional<std::wstring> wideFrom(UINT codePage, std::string_view text) {
  if (text.empty()) return std::wstring();
  const int length = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring out(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

std::string narrowTo(UINT codePage, const wchar_t* text) {
  const int length = ::WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string out(static_cast<size_t>(length - 1), '\0');
  ::WideCharToMultiByte(codePage, 0, text, -1, out.data(), length, nullptr, nullptr);
  return out;
}

// A name below an open folder: UTF-8, as the libraries' names are.
std::optional<std::wstring> wide(std::string_view text) { return wideFrom(CP_UTF8, text); }
// A path the caller chose: in the system code page, as a Windows program
// passes it through the 8-bit interfaces.
std::optional<std::wstring> widePath(std::string_view text) { return wideFrom(CP_ACP, text); }

// A relative name for the native calls: one or more components joined with
// the system's separator.
std::optional<std::wstring> relativeName(const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::optional<std::wstring> out = wide(name);
  if (!out) return std::nullopt;
  for (wchar_t& c : *out)
    if (c == L'/') c = L'\\';
  return out;
}

Outcome outcomeOf(NTSTATUS status) {
  if (status == STATUS_OBJECT_NAME_COLLISION) return Outcome::Exists;
  if (status == STATUS_OBJECT_NAME_NOT_FOUND || status == STATUS_OBJECT_PATH_NOT_FOUND) return Outcome::Missing;
  return Outcome::Failed;
}

// NtCreateFile relative to folder (the handle's own folder, whatever its
// path is now).
NTSTATUS openRelative(const File& folder, const std::string& name, ACCESS_MASK access, ULONG share,
                      ULONG disposition, ULONG options, File& out) {
  out = File();
  const std::optional<std::wstring> relative = relativeName(name);
  if (!relative || relative->size() * sizeof(wchar_t) > 0xFFFE) return STATUS_OBJECT_NAME_INVALID;
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(relative->c_str());
  text.Length = static_cast<USHORT>(relative->size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder.native(), nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE handle = INVALID_HANDLE_VALUE;
  const NTSTATUS status = ::NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr,
                                         FILE_ATTRIBUTE_NORMAL, share, disposition,
                                         options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
  if (NT_SUCCESS(status)) out = File(handle);
  return status;
}

std::optional<DWORD> attributesOf(const File& file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.native(), &info)) return std::nullopt;
  return info.dwFileAttributes;
}

Kind kindOf(const File& file) {
  const std::optional<DWORD> attributes = attributesOf(file);
  if (!attributes) return Kind::Missing;
  if ((*attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return Kind::Link;
  if ((*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Kind::Folder;
  return ::GetFileType(file.native()) == FILE_TYPE_DISK ? Kind::Regular : Kind::Other;
}

// A path the caller chose, opened as itself.
File openPath(const std::string& path, DWORD access, DWORD share, DWORD flags) {
  const std::optional<std::wstring> name = widePath(path.empty() ? "." : path);
  if (!name) return File();
  HANDLE handle = ::CreateFileW(name->c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
  return handle == INVALID_HANDLE_VALUE ? File() : File(handle);
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The names the system takes for a device in every folder, with or without
// an extension; COM and LPT also with the superscript digits 1, 2 and 3.
bool isDeviceName(std::string_view component) {
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (std::string_view device : kDevices)
    if (equalsIgnoringCase(base, device)) return true;
  if (base.size() < 4) return false;
  const std::string_view stem = base.substr(0, 3);
  if (!equalsIgnoringCase(stem, "COM") && !equalsIgnoringCase(stem, "LPT")) return false;
  const std::string_view digit = base.substr(3);
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" || digit == "\xC2\xB2" ||
         digit == "\xC2\xB3";
}

}  // namespace

bool File::close() {
  if (handle_ == kNone) return true;
  const BOOL closed = ::CloseHandle(handle_);
  handle_ = kNone;
  return closed != 0;
}

File openRegularFile(const std::string& path, uint64_t* size) {
  // Opening a pipe or a device name does not wait; what is opened must be
  // a file on a disk, not a folder, to be read.
  File file = openPath(path, GENERIC_READ, kShareAll, FILE_ATTRIBUTE_NORMAL);
  if (!file.isOpen() || kindOf(file) != Kind::Regular) return File();
  const std::optional<uint64_t> length = sizeOf(file);
  if (!length) return File();
  if (size != nullptr) *size = *length;
  return file;
}

int64_t readAt(NativeHandle file, uint64_t offset, void* buffer, size_t size) {
  // ReadFile at an offset moves the position of a synchronous handle; the
  // position is put back, as pread leaves it.
  LARGE_INTEGER here{};
  if (!::SetFilePointerEx(file, LARGE_INTEGER{}, &here, FILE_CURRENT)) return -1;
  size_t done = 0;
  bool failed = false;
  while (done < size) {
    const uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(file, static_cast<char*>(buffer) + done, chunk, &got, &where)) {
      failed = ::GetLastError() != ERROR_HANDLE_EOF;
      break;
    }
    if (got == 0) break;
    done += got;
  }
  ::SetFilePointerEx(file, here, nullptr, FILE_BEGIN);
  return failed ? -1 : static_cast<int64_t>(done);
}

int64_t readNext(const File& file, void* buffer, size_t size) {
  DWORD got = 0;
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  if (!::ReadFile(file.native(), buffer, chunk, &got, nullptr)) {
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

int64_t seek(const File& file, int64_t offset, From from) {
  const DWORD method = from == From::Start ? FILE_BEGIN : from == From::Current ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER now{};
  if (!::SetFilePointerEx(file.native(), distance, &now, method)) return -1;
  return now.QuadPart;
}

std::optional<uint64_t> sizeOf(NativeHandle file) {
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(file, &length) || length.QuadPart < 0) return std::nullopt;
  return static_cast<uint64_t>(length.QuadPart);
}

bool exists(const std::string& path) {
  const std::optional<std::wstring> name = widePath(path);
  return name && !path.empty() && ::GetFileAttributesW(name->c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isRegularFile(const std::string& path) {
  if (path.empty()) return false;
  const File file = openPath(path, FILE_READ_ATTRIBUTES, kShareAll, FILE_ATTRIBUTE_NORMAL);
  return file.isOpen() && kindOf(file) == Kind::Regular;
}

void adviseSequential(const File&) {}

bool writeAll(const File& file, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file.native(), p, chunk, &written, nullptr) || written == 0) {
      // The callers tell a full disk from other failures by errno.
      const DWORD error = ::GetLastError();
      errno = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO;
      return false;
    }
    p += written;
    size -= written;
  }
  return true;
}

void reserveSpace(const File& file, uint64_t size) {
  if (size > static_cast<uint64_t>(INT64_MAX)) return;
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  ::SetFileInformationByHandle(file.native(), FileAllocationInfo, &allocation, sizeof allocation);
}

void setModeAndTime(const File& file, unsigned mode, bool hasTime, int64_t seconds, long nanoseconds) {
  FILE_BASIC_INFO info{};
  // 0 leaves a time as it is.
  if (hasTime && seconds > -kFileTimeEpochOffset) {
    info.LastWriteTime.QuadPart = (seconds + kFileTimeEpochOffset) * kFileTimeUnitsPerSecond + nanoseconds / 100;
    info.LastAccessTime = info.LastWriteTime;
  }
  info.FileAttributes = (mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  ::SetFileInformationByHandle(file.native(), FileBasicInfo, &info, sizeof info);
}

File openFolder(const std::string& path) {
  File folder = openPath(path, kFolderAccess, kShareFolder, FILE_FLAG_BACKUP_SEMANTICS);
  if (folder.isOpen() && kindOf(folder) != Kind::Folder) {
    // A folder reached through a link the caller named is still a folder.
    const std::optional<DWORD> attributes = attributesOf(folder);
    if (!attributes || (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return File();
  }
  return folder;
}

bool makeFolders(const std::string& path) {
  if (path.empty()) return false;
  // Each prefix is made if missing; a drive or a share at the front cannot
  // be, and need not: only the whole path must be a folder at the end.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && !isSeparator(path[i])) continue;
    const std::optional<std::wstring> prefix = widePath(path.substr(0, i));
    if (!prefix) return false;
    ::CreateDirectoryW(prefix->c_str(), nullptr);
  }
  const std::optional<std::wstring> whole = widePath(path);
  if (!whole) return false;
  const DWORD attributes = ::GetFileAttributesW(whole->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Kind childKind(const File& folder, const std::string& name) {
  if (!folder.isOpen()) return Kind::Missing;
  File child;
  if (!NT_SUCCESS(openRelative(folder, name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0, child))) {
    return Kind::Missing;
  }
  return kindOf(child);
}

File openChildFolder(const File& folder, const std::string& name, Outcome* why) {
  File child;
  const NTSTATUS status = openRelative(folder, name, kFolderAccess, kShareFolder, FILE_OPEN, FILE_DIRECTORY_FILE, child);
  Outcome outcome = NT_SUCCESS(status) ? Outcome::Done : outcomeOf(status);
  // A reparse point opened as itself: a link where a folder should be.
  if (child.isOpen() && kindOf(child) != Kind::Folder) {
    child = File();
    outcome = Outcome::Failed;
  }
  if (why != nullptr) *why = outcome;
  return child;
}

Outcome makeChildFolder(const File& folder, const std::string& name, unsigned) {
  File child;
  const NTSTATUS status = openRelative(folder, name, FILE_LIST_DIRECTORY, kShareAll, FILE_CREATE, FILE_DIRECTORY_FILE, child);
  return NT_SUCCESS(status) ? Outcome::Done : outcomeOf(status);
}

File createChildFile(const File& folder, const std::string& name, unsigned, Outcome* why) {
  File file;
  const NTSTATUS status = openRelative(folder, name, GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                       FILE_CREATE, FILE_NON_DIRECTORY_FILE, file);
  if (why != nullptr) *why = NT_SUCCESS(status) ? Outcome::Done : outcomeOf(status);
  return file;
}

bool renameChild(const File& folder, const std::string& from, const std::string& to) {
  const std::optional<std::wstring> target = relativeName(to);
  if (!target) return false;
  File child;
  if (!NT_SUCCESS(openRelative(folder, from, DELETE, kShareAll, FILE_OPEN, 0, child))) return false;
  const size_t bytes = target->size() * sizeof(wchar_t);
  std::vector<unsigned char> record(sizeof(FILE_RENAME_INFORMATION) + bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(record.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = folder.native();
  info->FileNameLength = static_cast<ULONG>(bytes);
  std::memcpy(info->FileName, target->data(), bytes);
  IO_STATUS_BLOCK io{};
  return NT_SUCCESS(::NtSetInformationFile(child.native(), &io, info, static_cast<ULONG>(record.size()),
                                           FileRenameInformation));
}

bool removeChild(const File& folder, const std::string& name) {
  File child;
  // Wine refuses the right to change attributes of a read-only file to a
  // user who is not root (it would open the Unix file for writing), and
  // then lets a handle without that right change them: the second open is
  // for that case alone.
  if (!NT_SUCCESS(openRelative(folder, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll,
                               FILE_OPEN, 0, child)) &&
      !NT_SUCCESS(openRelative(folder, name, DELETE | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0, child))) {
    return false;
  }
  // A read-only file cannot be removed until it is writable again.
  if (const std::optional<DWORD> attributes = attributesOf(child);
      attributes && (*attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = (*attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) | FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(child.native(), FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(child.native(), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Making a symbolic link needs a privilege ordinary users do not hold, and
// an archive of ours needs none: refused.
Outcome makeChildSymlink(const File&, const std::string&, const std::string&) { return Outcome::Failed; }

// A reparse point's target is never read: the callers then take the link
// as one that may point anywhere, and refuse to go through it.
std::optional<std::string> childLinkTarget(const File&, const std::string&) { return std::nullopt; }

Outcome linkChild(const File& fromFolder, const std::string& fromName, const File& toFolder,
                  const std::string& toName) {
  const std::optional<std::wstring> target = relativeName(toName);
  if (!target) return Outcome::Failed;
  File existing;
  if (const NTSTATUS status =
          openRelative(fromFolder, fromName, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE, existing);
      !NT_SUCCESS(status)) {
    return outcomeOf(status);
  }
  const size_t bytes = target->size() * sizeof(wchar_t);
  std::vector<unsigned char> record(sizeof(FILE_LINK_INFORMATION) + bytes);
  auto* info = reinterpret_cast<FILE_LINK_INFORMATION*>(record.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = toFolder.native();
  info->FileNameLength = static_cast<ULONG>(bytes);
  std::memcpy(info->FileName, target->data(), bytes);
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = ::NtSetInformationFile(existing.native(), &io, info, static_cast<ULONG>(record.size()),
                                                 FileLinkInformation);
  return NT_SUCCESS(status) ? Outcome::Done : outcomeOf(status);
}

size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string childNameOf(const std::string& path) {
  const size_t slash = lastSeparator(path);
  const std::optional<std::wstring> name = widePath(slash == std::string::npos ? path : path.substr(slash + 1));
  return name ? narrowTo(CP_UTF8, name->c_str()) : std::string();
}

std::string parentOf(const std::string& path) {
  const size_t slash = lastSeparator(path);
  if (slash == std::string::npos) return ".";
  // "\name" and "C:\name": the root stays a root ("C:" alone would be the
  // drive's current folder).
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

bool storableName(std::string_view component) {
  if (component.empty()) return false;
  for (const char c : component) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || std::strchr("<>:\"|?*", c) != nullptr) return false;
  }
  const char last = component.back();
  if (last == '.' || last == ' ') return component == "." || component == "..";
  return !isDeviceName(component);
}

std::string utf8FromWide(const wchar_t* text) { return text == nullptr ? std::string() : narrowTo(CP_UTF8, text); }

unsigned creationMask() { return 0; }

unsigned long processId() { return ::GetCurrentProcessId(); }

namespace detail {
bool listNames(const std::string& folder, bool (*visit)(void* context, const char* name), void* context) {
  if (folder.empty()) return false;
  const std::optional<std::wstring> pattern = widePath(folder + (isSeparator(folder.back()) ? "*" : "\\*"));
  if (!pattern) return false;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(pattern->c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    if (!visit(context, narrowTo(CP_ACP, found.cFileName).c_str())) break;
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return true;
}
}  // namespace detail

}  // namespace files
