// The file calls the run-time libraries make, once for every system: a
// POSIX side (file_system_posix.cpp, descriptors and the *at calls) and a
// Windows side (file_system_windows.cpp, handles and the native calls
// relative to an open folder). Names below an open folder are UTF-8 (the
// libraries' entry names); a path the caller chose is in the caller's
// 8-bit encoding: the bytes as they are on POSIX, the system code page on
// Windows (what a program passes through the libraries' 8-bit entry
// points). The Windows side speaks UTF-16 to the system. What both sides
// guarantee:
//  - files are read and written as bytes (no text mode), with 64-bit
//    offsets;
//  - a file opened for reading is a regular file, and opening one never
//    blocks (a FIFO or a device is refused at once);
//  - the operations on a child of an open folder act on that folder, even
//    when its path changes meanwhile, and never follow a symbolic link (or
//    a reparse point) at the child's name: a folder entered this way is a
//    real folder, and a link found there is reported as a link;
//  - a file made with createChildFile is new (never an existing one
//    opened again), and renameChild puts it in place at once, replacing a
//    file or a link at the new name, never what a link there points to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace files {

#if defined(_WIN32)
using NativeHandle = void*;  // a HANDLE
#else
using NativeHandle = int;  // a descriptor
#endif

// An open file or folder, owned by one scope.
class File {
 public:
  File() = default;
  explicit File(NativeHandle handle) : handle_(handle) {}
  File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = other.handle_;
      other.handle_ = kNone;
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close(); }

  bool isOpen() const { return handle_ != kNone; }
  NativeHandle native() const { return handle_; }
  // Closes the file; false when the system reports a failure then (the
  // last write-back of a file being written).
  bool close();

#if defined(_WIN32)
  static inline const NativeHandle kNone = reinterpret_cast<void*>(static_cast<intptr_t>(-1));
#else
  static constexpr NativeHandle kNone = -1;
#endif

 private:
  NativeHandle handle_ = kNone;
};

// What a name in a folder is, looked at without following a link.
enum class Kind { Missing, Regular, Folder, Link, Other };

// Why a folder operation failed, where the callers tell the cases apart.
enum class Outcome { Done, Exists, Missing, Failed };

// Reading.
// A regular file open for reading, or a closed File when path cannot be
// opened or is no regular file. size, when given, receives its length.
File openRegularFile(const std::string& path, uint64_t* size = nullptr);
// Up to size bytes at offset (fewer only at the end of the file), without
// moving a file position; -1 when the system fails.
// (Also on a handle another owner keeps open.)
int64_t readAt(NativeHandle file, uint64_t offset, void* buffer, size_t size);
inline int64_t readAt(const File& file, uint64_t offset, void* buffer, size_t size) {
  return readAt(file.native(), offset, buffer, size);
}
// The next bytes from the file position (0 at the end), -1 on failure.
int64_t readNext(const File& file, void* buffer, size_t size);
enum class From { Start, Current, End };
// Moves the file position; the new position, or -1.
int64_t seek(const File& file, int64_t offset, From from);
// The file's length, or nothing when it cannot be learnt.
std::optional<uint64_t> sizeOf(NativeHandle file);
inline std::optional<uint64_t> sizeOf(const File& file) { return sizeOf(file.native()); }
// Whether path names something, and whether a regular file (links
// followed: the caller's path).
bool exists(const std::string& path);
bool isRegularFile(const std::string& path);
// Tells the system the file is read front to back; only a hint.
void adviseSequential(const File& file);

// Writing.
// All of size bytes, or false.
bool writeAll(const File& file, const void* data, size_t size);
// Sets room aside for size bytes without changing the file's length (a
// hint: the disk gives out early rather than half way, and the file lies
// in one piece); nothing happens where that cannot be done.
void reserveSpace(const File& file, uint64_t size);
// Sets the permission bits (POSIX) or the read-only attribute (Windows,
// when mode lets no one write) and, when hasTime, the modification time.
void setModeAndTime(const File& file, unsigned mode, bool hasTime, int64_t seconds, long nanoseconds);

// Paths the caller chose.
// Where the last separator of path is ('/'; on Windows '\\' too), or npos.
size_t lastSeparator(const std::string& path);
// The folder part of path: "." when there is none, a root kept whole ("/",
// "C:\\").
std::string parentOf(const std::string& path);
// The last component of path, as a name below its folder (UTF-8).
std::string childNameOf(const std::string& path);

// Folders.
// A folder the caller named, links in its path followed.
File openFolder(const std::string& path);
// mkdir -p for a path the caller chose; true when it is a folder then.
bool makeFolders(const std::string& path);
// The names in a folder the caller named; false when it cannot be read.
// visit returns false to stop.
template <class Visit>
bool forEachName(const std::string& folder, Visit visit);

// Children of an open folder. name is one component, or (for childKind and
// childLinkTarget) a relative path below folders already checked to be
// real.
Kind childKind(const File& folder, const std::string& name);
File openChildFolder(const File& folder, const std::string& name, Outcome* why = nullptr);
Outcome makeChildFolder(const File& folder, const std::string& name, unsigned mode);
// A new regular file open for writing; Exists when the name is taken.
File createChildFile(const File& folder, const std::string& name, unsigned mode, Outcome* why = nullptr);
bool renameChild(const File& folder, const std::string& from, const std::string& to);
bool removeChild(const File& folder, const std::string& name);
// Symbolic links (refused with Failed where the system cannot make them
// for this user: Windows).
Outcome makeChildSymlink(const File& folder, const std::string& name, const std::string& target);
std::optional<std::string> childLinkTarget(const File& folder, const std::string& name);
// A hard link at toFolder/toName to the regular file fromFolder/fromName.
Outcome linkChild(const File& fromFolder, const std::string& fromName, const File& toFolder,
                  const std::string& toName);

// Names.
// Whether the system stores a name component exactly as given, so that it
// is found again under that name and under no other: always on POSIX; on
// Windows not a device name (CON, aux.txt, COM1), not one ending in a dot
// or a space (the system drops them), not one with a colon (a stream of
// another file) or another character the system refuses.
bool storableName(std::string_view component);
#if defined(_WIN32)
// UTF-16 from the system (or a library speaking it) as UTF-8.
std::string utf8FromWide(const wchar_t* text);
#endif
// The process's file creation mask (0 where there is none).
unsigned creationMask();
// The process's id, for names no other run uses.
unsigned long processId();

// Implemented by each side.
namespace detail {
bool listNames(const std::string& folder, bool (*visit)(void* context, const char* name), void* context);
}

template <class Visit>
bool forEachName(const std::string& folder, Visit visit) {
  return detail::listNames(
      folder, [](void* context, const char* name) { return (*static_cast<Visit*>(context))(name); }, &visit);
}

}  // namespace files
