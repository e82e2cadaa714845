#include "tools/OutputFile.h"

#include "platform/FileUtils.h"
#include "platform/SysFolders.h"
#include "platform/SysUtils.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kInterruptingSignals[] = {SIGINT, SIGTERM, SIGHUP};
// A program ended by a signal exits as a shell reports one the signal
// killed.
constexpr int kSignalExitBase = 128;

// The temporary file being written, for the signal handler; null when
// there is none. Lock-free, so the handler may read it.
std::atomic<const char*> PendingTemp{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// The private temporary folder, for the signal handler; null when there is
// none.
std::atomic<const char*> PendingFolder{nullptr};

bool IsDotName(const char* Name) { return Name[0] == '.' && (Name[1] == '\0' || (Name[1] == '.' && Name[2] == '\0')); }

// Empties and removes a folder of files with system calls alone, so the
// signal handler may call it. Entries removed while the listing is read
// may hide others from it: it is read again until the folder goes.
void RemoveFolderOfFiles(const char* Folder) {
  const int kPasses = 4;
  for (int Pass = 0; Pass < kPasses && ::rmdir(Folder) != 0 && errno == ENOTEMPTY; ++Pass) {
    const int Dir = ::open(Folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Dir < 0) return;
    alignas(8) char Buffer[4096];
    long Got;
    while ((Got = ::syscall(SYS_getdents64, Dir, Buffer, sizeof Buffer)) > 0)
      for (long At = 0; At < Got;) {
        const auto* Entry = reinterpret_cast<const dirent64*>(Buffer + At);
        if (!IsDotName(Entry->d_name)) ::unlinkat(Dir, Entry->d_name, 0);
        At += Entry->d_reclen;
      }
    ::close(Dir);
  }
}

// Async-signal-safe: system calls and _exit only.
extern "C" void RemovePendingAndExit(int Signal) {
  if (const char* Temp = PendingTemp.load()) ::unlink(Temp);
  if (const char* Folder = PendingFolder.load()) RemoveFolderOfFiles(Folder);
  ::_exit(kSignalExitBase + Signal);
}

void InstallHandlersOnce() {
  static const bool Installed = [] {
    struct sigaction Action {};
    Action.sa_handler = RemovePendingAndExit;
    sigemptyset(&Action.sa_mask);
    for (const int Signal : kInterruptingSignals) sigaddset(&Action.sa_mask, Signal);
    for (const int Signal : kInterruptingSignals)
      if (::sigaction(Signal, &Action, nullptr) != 0)
        throw Exception(std::string("Cannot watch for interruptions: ") + std::strerror(errno) + ".");
    return true;
  }();
  (void)Installed;
}

// Holds the interrupting signals back for its lifetime, so that the
// temporary file and the handler's record of it change together.
class TSignalsHeld {
public:
  TSignalsHeld() {
    sigset_t Set;
    sigemptyset(&Set);
    for (const int Signal : kInterruptingSignals) sigaddset(&Set, Signal);
    ::sigprocmask(SIG_BLOCK, &Set, &FOld);
  }
  ~TSignalsHeld() { ::sigprocmask(SIG_SETMASK, &FOld, nullptr); }
  TSignalsHeld(const TSignalsHeld&) = delete;
  TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
  sigset_t FOld;
};

[[noreturn]] void CannotWrite(const std::string& Path, int Error) {
  throw Exception("Cannot write \"" + Path + "\": " + std::strerror(Error) + ".");
}

}  // namespace

void TOutputFile::CheckTarget(const std::string& Path, const std::vector<std::string>& Inputs) {
  struct stat Out;
  if (::stat(Path.c_str(), &Out) != 0) return;  // a new file (or one we cannot see: the write says why)
  if (!S_ISREG(Out.st_mode))
    throw Exception("The output \"" + Path +
                    "\" exists and is not a regular file; nothing was written. Name a new file or an installer.");
  for (const std::string& Input : Inputs) {
    struct stat In;
    if (::stat(Input.c_str(), &In) != 0 || In.st_dev != Out.st_dev || In.st_ino != Out.st_ino) continue;
    throw Exception("The output \"" + Path + "\" is the input \"" + Input +
                    "\"; writing it would destroy what is being read, so nothing was written. "
                    "Name another output file.");
  }
}

TOutputFile::TOutputFile(const std::string& Path) : FPath(Path) {
  InstallHandlersOnce();
  FTemp = ExtractFilePath(Path) + "." + ExtractFileName(Path) + ".XXXXXX";
  const TSignalsHeld Held;
  FHandle = ::mkstemp(FTemp.data());
  if (FHandle < 0) CannotWrite(Path, errno);
  PendingTemp.store(FTemp.c_str());
}

TOutputFile::~TOutputFile() {
  if (FCommitted) return;
  const TSignalsHeld Held;
  PendingTemp.store(nullptr);
  ::unlink(FTemp.c_str());
}

void TOutputFile::Commit() {
  const TSignalsHeld Held;
  if (::rename(FTemp.c_str(), FPath.c_str()) != 0) CannotWrite(FPath, errno);
  PendingTemp.store(nullptr);
  FCommitted = true;
}

TTempFolder::TTempFolder() {
  InstallHandlersOnce();
  FPath = GetTempPath() + "installer-files.XXXXXX";
  const TSignalsHeld Held;
  if (!::mkdtemp(FPath.data()))
    throw Exception("Cannot make a temporary folder in \"" + GetTempPath() + "\": " + std::strerror(errno) + ".");
  PendingFolder.store(FPath.c_str());
}

TTempFolder::~TTempFolder() {
  const TSignalsHeld Held;
  PendingFolder.store(nullptr);
  RemoveFolderOfFiles(FPath.c_str());
}
