#include "platform/PrivateFolder.h"

#include "platform/FileUtils.h"
#include "platform/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <csignal>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned kPrivateFolderMode = 0700;
constexpr int kNameAttempts = 100;
constexpr int kOpenFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kFolderNameLength = 8;
// A mark is one short line; anything longer is not ours.
constexpr size_t kMarkMaxBytes = 128;
constexpr char kBootIdFile[] = "/proc/sys/kernel/random/boot_id";
// The start time is the 22nd field of /proc/PID/stat, the 20th after the
// command name (which is in parentheses and may hold spaces).
constexpr int kStartTimeFieldAfterName = 20;

// Eight random letters and digits: 47 bits nobody can guess ahead.
std::string RandomFolderName() {
  unsigned char Bytes[kFolderNameLength];
  if (::getrandom(Bytes, sizeof Bytes, 0) != static_cast<ssize_t>(sizeof Bytes))
    throw EFolderError(std::string("The installer could not make up a folder name: ") + std::strerror(errno) + ".");
  std::string Name;
  for (const unsigned char B : Bytes) Name.push_back(kAlphabet[B % (sizeof kAlphabet - 1)]);
  return Name;
}

bool IsFolderName(const char* Name) {
  size_t Length = 0;
  for (; Name[Length] != '\0'; ++Length)
    if (!std::strchr(kAlphabet, Name[Length])) return false;
  return Length == kFolderNameLength;
}

std::string ReadSmallFile(const char* Path) {
  const int Fd = ::open(Path, O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return "";
  char Buffer[512];
  const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
  ::close(Fd);
  return N > 0 ? std::string(Buffer, static_cast<size_t>(N)) : "";
}

std::string BootId() {
  std::string Id = ReadSmallFile(kBootIdFile);
  while (!Id.empty() && (Id.back() == '\n' || Id.back() == ' ')) Id.pop_back();
  return Id;
}

// The start time of process Pid; nothing when it is not running.
std::optional<unsigned long long> StartTimeOf(long Pid) {
  const std::string Stat = ReadSmallFile(("/proc/" + std::to_string(Pid) + "/stat").c_str());
  const size_t NameEnd = Stat.rfind(')');
  if (NameEnd == std::string::npos) return std::nullopt;
  std::istringstream Fields(Stat.substr(NameEnd + 1));
  std::string Field;
  for (int I = 1; I < kStartTimeFieldAfterName && Fields >> Field; ++I) {
  }
  unsigned long long Start = 0;
  if (!(Fields >> Start)) return std::nullopt;
  return Start;
}

struct TRunMark {
  long Pid = 0;
  unsigned long long Start = 0;
  std::string Boot;
};

std::string MarkText(const TRunMark& Mark) {
  return std::to_string(Mark.Pid) + " " + std::to_string(Mark.Start) + " " + Mark.Boot + "\n";
}

// The mark in folder Dir, when it is a small regular file of the user's
// holding one whole line of ours.
std::optional<TRunMark> ReadMark(int Dir) {
  const int Fd = ::openat(Dir, kRunMark, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) return std::nullopt;
  struct stat St;
  char Buffer[kMarkMaxBytes + 1];
  ssize_t N = -1;
  if (::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && St.st_uid == ::geteuid() &&
      St.st_size <= static_cast<off_t>(kMarkMaxBytes))
    N = ::read(Fd, Buffer, kMarkMaxBytes);
  ::close(Fd);
  if (N <= 0) return std::nullopt;
  const std::string Text(Buffer, static_cast<size_t>(N));
  TRunMark Mark;
  std::istringstream Line(Text);
  if (!(Line >> Mark.Pid >> Mark.Start >> Mark.Boot) || Mark.Pid <= 0 || MarkText(Mark) != Text) return std::nullopt;
  return Mark;
}

bool RunHasEnded(const TRunMark& Mark, const std::string& Boot) {
  if (Mark.Boot != Boot) return true;
  const std::optional<unsigned long long> Start = StartTimeOf(Mark.Pid);
  if (Start) return *Start != Mark.Start;
  // Not there, or there but hidden from us (another /proc view): only the
  // first is an end.
  return ::kill(static_cast<pid_t>(Mark.Pid), 0) != 0 && errno == ESRCH;
}

void WriteMark(int Dir) {
  const std::optional<unsigned long long> Start = StartTimeOf(::getpid());
  const std::string Boot = BootId();
  if (!Start || Boot.empty()) return;  // no /proc: nothing can be told later either
  const std::string Text = MarkText({::getpid(), *Start, Boot});
  const int Fd = ::openat(Dir, kRunMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Fd < 0) return;
  const ssize_t Written = ::write(Fd, Text.data(), Text.size());
  ::close(Fd);
  if (Written != static_cast<ssize_t>(Text.size())) ::unlinkat(Dir, kRunMark, 0);
}

[[noreturn]] void CannotUse(const std::string& Folder, int Error) {
  throw EFolderError("The installer cannot make its folder in \"" + Folder + "\": " + std::strerror(Error) +
                     ". Check that you may write there, then start the installer again.");
}

}  // namespace

std::unique_ptr<TPrivateFolder> TPrivateFolder::CreateBelow(const std::string& Base) {
  const std::string BasePath = IncludeTrailingPathDelimiter(Base);
  std::unique_ptr<TPrivateFolder> Folder(new TPrivateFolder);
  Folder->FBaseHandle = ::open(BasePath.c_str(), kOpenFolderFlags);
  if (Folder->FBaseHandle < 0) {
    const std::string Why = CheckPrivateFolder(BasePath);
    if (!Why.empty()) throw EFolderError(Why);
    CannotUse(BasePath, errno);
  }
  struct stat St;
  if (::fstat(Folder->FBaseHandle, &St) != 0) CannotUse(BasePath, errno);
  if (const std::string Why = CheckPrivateFolder(BasePath, St); !Why.empty()) throw EFolderError(Why);
  RemoveFoldersOfEndedRuns(Folder->FBaseHandle);

  for (int Attempt = 0; Folder->FHandle < 0; ++Attempt) {
    std::string Name = RandomFolderName();
    if (::mkdirat(Folder->FBaseHandle, Name.c_str(), kPrivateFolderMode) != 0) {
      if (errno == EEXIST && Attempt < kNameAttempts) continue;
      CannotUse(BasePath, errno);
    }
    Folder->FName = std::move(Name);
    Folder->FHandle = ::openat(Folder->FBaseHandle, Folder->FName.c_str(), kOpenFolderFlags);
    if (Folder->FHandle < 0) CannotUse(BasePath, errno);
  }
  Folder->FPath = BasePath + Folder->FName + PathDelim;
  if (::fstat(Folder->FHandle, &St) != 0) CannotUse(BasePath, errno);
  if (const std::string Why = CheckPrivateFolder(Folder->FPath, St); !Why.empty()) throw EFolderError(Why);

  // The handle is only useful as a path while /proc shows it to us.
  Folder->FAccessPath = "/proc/self/fd/" + std::to_string(Folder->FHandle) + PathDelim;
  struct stat Through;
  if (::stat(Folder->FAccessPath.c_str(), &Through) != 0 || Through.st_dev != St.st_dev ||
      Through.st_ino != St.st_ino)
    throw EFolderError("The installer needs the /proc file system to keep its folder safe, and it is not "
                       "available. Start the installer on a system with /proc mounted.");
  WriteMark(Folder->FHandle);
  return Folder;
}

TPrivateFolder::~TPrivateFolder() {
  if (FHandle >= 0) {
    ::unlinkat(FHandle, kRunMark, 0);
    ::close(FHandle);
  }
  if (FBaseHandle >= 0) {
    if (!FName.empty() && ::unlinkat(FBaseHandle, FName.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
      std::fprintf(stderr, "The folder \"%s\" could not be removed: %s.\n", FPath.c_str(), std::strerror(errno));
    ::close(FBaseHandle);
  }
}

void RemoveFoldersOfEndedRuns(int Base) {
  const int Own = ::openat(Base, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Own < 0) return;
  DIR* D = ::fdopendir(Own);
  if (!D) {
    ::close(Own);
    return;
  }
  const std::string Boot = BootId();
  if (Boot.empty()) {
    ::closedir(D);
    return;
  }
  constexpr unsigned kModeBits = 07777;
  while (const dirent* E = ::readdir(D)) {
    const char* Name = E->d_name;
    struct stat Named;
    if (!IsFolderName(Name) || ::fstatat(Own, Name, &Named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(Named.st_mode) ||
        Named.st_uid != ::geteuid() || (Named.st_mode & kModeBits) != kPrivateFolderMode)
      continue;
    const int Folder = ::openat(Own, Name, kOpenFolderFlags);
    if (Folder < 0) continue;
    struct stat Held;
    if (::fstat(Folder, &Held) == 0 && Held.st_dev == Named.st_dev && Held.st_ino == Named.st_ino) {
      const std::optional<TRunMark> Mark = ReadMark(Folder);
      if (Mark && RunHasEnded(*Mark, Boot)) RemovePrivateFolder(Own, Name, Folder);
    }
    ::close(Folder);
  }
  ::closedir(D);
}

int RemoveFolderContents(int Dir) {
  const int Own = ::openat(Dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Own < 0) return errno;
  DIR* D = ::fdopendir(Own);
  if (!D) {
    const int Error = errno;
    ::close(Own);
    return Error;
  }
  int First = 0;
  while (const dirent* E = ::readdir(D)) {
    const char* Name = E->d_name;
    if (std::strcmp(Name, ".") == 0 || std::strcmp(Name, "..") == 0) continue;
    struct stat St;
    if (::fstatat(Own, Name, &St, AT_SYMLINK_NOFOLLOW) != 0) {
      if (First == 0) First = errno;
      continue;
    }
    if (S_ISDIR(St.st_mode)) {
      const int Sub = ::openat(Own, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      int Error = Sub < 0 ? errno : RemoveFolderContents(Sub);
      if (Sub >= 0) ::close(Sub);
      if (Error == 0 && ::unlinkat(Own, Name, AT_REMOVEDIR) != 0) Error = errno;
      if (First == 0) First = Error;
    } else if (::unlinkat(Own, Name, 0) != 0 && First == 0) {
      First = errno;
    }
  }
  ::closedir(D);
  return First;
}

int RemovePrivateFolder(int Base, const std::string& Name, int Folder) {
  struct stat Held, Named;
  if (::fstat(Folder, &Held) != 0) return errno;
  if (::fstatat(Base, Name.c_str(), &Named, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? 0 : errno;  // removed already
  if (Named.st_dev != Held.st_dev || Named.st_ino != Held.st_ino) return 0;  // not ours any more
  if (const int Error = RemoveFolderContents(Folder); Error != 0) return Error;
  if (::unlinkat(Base, Name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return errno;
  return 0;
}
