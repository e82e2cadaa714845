#pragma once
// Paths and file operations. On POSIX '/' is the one separator, there are
// no drive letters, and names in the support folder are found without
// regard to letter case (FileUtils_posix.cpp). On Windows '\\' is the
// separator and '/' is taken as one too, and the system itself finds names
// without regard to case (FileUtils_windows.cpp).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/NativeFile.h"

#if defined(_WIN32)
constexpr char PathDelim = '\\';
// Every character that ends a path component.
constexpr char PathDelimiters[] = "\\/";
#else
constexpr char PathDelim = '/';
constexpr char PathDelimiters[] = "/";
struct stat;
#endif

bool IsPathDelimiter(char C);
// Path with every '/' given as the system's separator (unchanged on POSIX).
std::string NativePathDelimiters(const std::string& Path);

std::string IncludeTrailingPathDelimiter(const std::string& Path);
// Everything up to and including the last separator ("" when there is none).
std::string ExtractFilePath(const std::string& Path);
// Everything after the last separator.
std::string ExtractFileName(const std::string& Path);

// Path made absolute (from the current folder), without "." and "..", and
// without a trailing separator (a root kept whole).
std::string AbsolutePath(const std::string& Path);

bool FileExists(const std::string& Path);
bool DirectoryExists(const std::string& Path);
std::optional<int64_t> FileSizeOf(const std::string& Path);
// What stands at Path, a link not followed (a link is Other, whatever it
// points to).
enum class TPathKind { Nothing, Folder, Other };
TPathKind PathKindAt(const std::string& Path);
// Something other than a folder stands at Path, a link not followed.
inline bool NonFolderAt(const std::string& Path) { return PathKindAt(Path) == TPathKind::Other; }
// The running user may make files and folders in Folder.
bool FolderWritable(const std::string& Folder);

// Path itself when it exists; otherwise the one entry of its folder whose
// name matches the last component without regard to letter case; otherwise
// Path unchanged.
std::string ResolveFileNameCase(const std::string& Path);

// Creates every missing folder of Path (mode Mode, subject to the umask);
// an empty path is an error (EFolderError). Returns whether Path is a folder
// afterwards.
bool ForceDirectories(const std::string& Path, unsigned Mode = 0777);
// The same; when Path is no folder afterwards, Why says why, as the first
// folder that could not be made failed (the system's own words).
bool ForceDirectories(const std::string& Path, unsigned Mode, std::string& Why);

// Why Folder may not hold files we write and then load: empty when it is a
// real folder (not a link) that belongs to us and that nobody else can
// write to; otherwise a sentence telling the user what is wrong.
std::string CheckPrivateFolder(const std::string& Folder);
#if !defined(_WIN32)
// The same judgement for a folder already opened (St from fstat), so that
// what is checked is what is used.
std::string CheckPrivateFolder(const std::string& Folder, const struct stat& St);
#endif

// Replaces Path with Size bytes from Data: written to a fresh file beside it
// and renamed over it, so a reader of the old file (a process with a library
// loaded) never sees it change under its feet, and a failed write never
// leaves a partial file under Path. Returns 0, or the errno of the step that
// failed.
int WriteFileAtomically(const std::string& Path, const char* Data, int64_t Size);
// The same, with the content written by Fill into the fresh file's handle
// (Fill returns 0 or an errno).
int WriteFileAtomically(const std::string& Path, const std::function<int(TNativeFile Fd)>& Fill);

bool DeleteFile(const std::string& Path);
