// The program the user starts. It needs nothing but the C library: it finds
// the run-time it carries (the application, its libraries and the Qt
// plugins), unpacks it into a private folder of its own, checks that the
// desktop libraries the run-time relies on are there, and runs the
// application from that folder, with nothing from the host's Qt or the
// user's Qt settings able to come in between. A command line that asks only
// for a text (--help, --version, wrong usage) it answers itself, with the
// application's own texts, and unpacks nothing. A watcher process removes the
// folder once the application has ended, however it ends.

#include "app/CommandLine.h"
#include "app/StandardOutput.h"
#include "loader/RunTimePart.h"
#include "loader/RunTimeUnpack.h"
#include "platform/FileUtils.h"
#include "platform/PrivateFolder.h"
#include "platform/RunTime.h"
#include "platform/SysFolders.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kOwnProgram[] = "/proc/self/exe";
// The folder below the temporary folder that holds the run-times of
// running installers, one private folder each.
constexpr char kRunTimeBase[] = "Installer-runtime/";
// Entries of the run-time the loader itself reads.
constexpr char kApplication[] = "installer-app";
constexpr char kPluginFolder[] = "plugins";
constexpr char kHostLibraries[] = "host-libraries";
// Room kept free beyond the run-time's own bytes.
constexpr int64_t kSpaceSlack = 4 << 20;
// Qt's variables that name folders to load plugins from: only the
// run-time's own plugins may be loaded.
constexpr const char* kForeignPluginVariables[] = {"QT_QPA_PLATFORM_PLUGIN_PATH"};
constexpr char kPluginPathVariable[] = "QT_PLUGIN_PATH";

std::string ProgramName;  // as the user knows the installer, for messages
// The run-time folder once it exists: a failure removes it before it is
// reported, so that nothing is left the moment the loader has ended.
const TLoaderHandoff* Written = nullptr;
pid_t Watcher = -1;

// Removes what the loader wrote, then lets the watcher end (it has nothing
// left to do) and waits for it, so that nothing of the installer outlives
// the loader on its way out.
void RemoveWritten() {
  if (!Written) return;
  RemovePrivateFolder(Written->Base, Written->Name, Written->Folder);
  if (Watcher > 0) {
    ::close(Written->Watch);
    while (::waitpid(Watcher, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

// The windowed installer ended by a signal exits with 128 + the signal's
// number, as the shell reports one that the signal killed; a run from the
// command line with the one code the application gives for all three
// (kExitInterrupted).
constexpr int kSignalExitBase = 128;
bool CommandLineRun = false;
// The signals that end the installer as closing it does. Until the
// application runs, the loader catches them itself: whatever it was doing
// stops, what it wrote is removed, and it ends.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<int> EndingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void NoteEndingSignal(int Signal) { EndingSignal.store(Signal); }

void CatchEndingSignals(void (*Handler)(int)) {
  struct sigaction Action {};
  Action.sa_handler = Handler;
  sigemptyset(&Action.sa_mask);
  for (const int Signal : kEndingSignals) ::sigaction(Signal, &Action, nullptr);
}

// Ends the loader when an ending signal came, after removing what it wrote.
void EndIfSignalled() {
  const int Signal = EndingSignal.load();
  if (Signal == 0) return;
  RemoveWritten();
  ::_exit(CommandLineRun ? kExitInterrupted : kSignalExitBase + Signal);
}

[[noreturn]] void Fail(const std::string& Sentence) {
  RemoveWritten();
  std::fprintf(stderr, "%s\n", Sentence.c_str());
  std::exit(kExitFailed);
}

// A plain start shows windows, which needs a desktop; everything else (an
// unattended install, a listing or a check) is the application's to judge.
void RequireDesktopForWindows(int argc) {
  if (argc > 1) return;
  for (const char* Variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char* V = std::getenv(Variable); V && *V) return;
  Fail("The installer shows its windows on a desktop, and there is none here (neither DISPLAY nor "
       "WAYLAND_DISPLAY is set): start it in your X11 or Wayland session, or install without windows with \"" +
       ProgramName + " --unattended --target FOLDER\".");
}

// Closes every handle from 3 up except those in Keep, so that a pipe the
// caller waits on is not held open by this process.
void CloseAllBut(std::vector<int> Keep) {
  std::sort(Keep.begin(), Keep.end());
  unsigned From = 3;
  for (const int Fd : Keep) {
    if (Fd < static_cast<int>(From)) continue;
    if (static_cast<unsigned>(Fd) > From) ::close_range(From, static_cast<unsigned>(Fd) - 1, 0);
    From = static_cast<unsigned>(Fd) + 1;
  }
  ::close_range(From, ~0U, 0);
}

// The watcher: a process of its own that waits until every holder of the
// pipe's writing end (the application and nothing else) has ended, then
// removes the run-time folder. Returns the pipe's writing end; Pid is the
// watcher's.
int StartWatcher(int Base, const std::string& Name, int Folder, pid_t& Pid) {
  int Pipe[2];
  if (::pipe(Pipe) != 0) return -1;
  Pid = ::fork();
  if (Pid < 0) {
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    return -1;
  }
  if (Pid == 0) {
    ::close(Pipe[1]);
    // Out of the terminal's reach (Ctrl-C is for the application), and
    // holding none of the caller's streams open.
    ::setsid();
    const int Null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (Null >= 0)
      for (int Stream = 0; Stream <= 2; ++Stream) ::dup2(Null, Stream);
    CloseAllBut({Pipe[0], Base, Folder});
    for (const int Sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(Sig, SIG_IGN);
    char Byte;
    while (::read(Pipe[0], &Byte, 1) != 0 && (errno == EINTR || errno == EAGAIN)) {
    }
    RemovePrivateFolder(Base, Name, Folder);
    ::_exit(0);
  }
  ::close(Pipe[0]);
  return Pipe[1];
}

// The first desktop library the run-time leaves to the host that this
// system lacks (empty when it has them all), each loaded once here so that
// a missing one is named before anything starts.
std::string MissingHostLibrary(const std::string& Folder) {
  std::ifstream List(Folder + kHostLibraries);
  std::string Library;
  while (std::getline(List, Library)) {
    if (Library.empty()) continue;
    void* Handle = ::dlopen(Library.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!Handle) {
      // What is missing may be a library this one needs ("libX11.so.6:
      // cannot open shared object file: ..." while loading libGLX.so.0).
      const char* Error = ::dlerror();
      const std::string Why = Error ? Error : "";
      const size_t Cut = Why.find(": cannot open shared object file");
      return Cut != std::string::npos && Cut > 0 ? Why.substr(0, Cut) : Library;
    }
    ::dlclose(Handle);
  }
  return "";
}

// The check of the host libraries, on a thread of its own while the rest of
// the run-time is unpacked (loading them takes as long as a third of the
// unpacking), or here when no thread can be started.
class THostLibraryCheck {
public:
  explicit THostLibraryCheck(std::string Folder) : FFolder(std::move(Folder)) {}
  void Start() {
    try {
      FThread = std::thread([this] { FMissing = MissingHostLibrary(FFolder); });
    } catch (const std::system_error&) {
      FMissing = MissingHostLibrary(FFolder);
    }
  }
  // Waits for the check; returns the library missing (empty when none).
  std::string Wait() {
    if (FThread.joinable()) FThread.join();
    return FMissing;
  }

private:
  std::string FFolder;
  std::string FMissing;
  std::thread FThread;
};

std::string RealPath(int Fd) {
  char Buffer[4096];
  const std::string Link = "/proc/self/fd/" + std::to_string(Fd);
  const ssize_t N = ::readlink(Link.c_str(), Buffer, sizeof Buffer - 1);
  return N > 0 ? std::string(Buffer, static_cast<size_t>(N)) : Link;
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit then fails the write that hits it, which is reported
  // like a full disk, instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);
  ProgramName = argc > 0 && argv[0] ? argv[0] : "installer";
  // Before anything is opened: no handle of ours may become stdout.
  GuardStandardOutput();
  // Before the installer file is read: the answer needs nothing of it.
  if (const std::optional<int> Answered = AnswerCommandLine(ParseCommandLine(argc, argv), CommandName(argc, argv)))
    return FinishStandardOutput(*Answered);

  // Left open for the application: the installer file is its payload.
  const int Program = ::open(kOwnProgram, O_RDONLY);
  if (Program < 0)
    Fail("The installer cannot read its own file (" + std::string(std::strerror(errno)) +
         "). Start it on a system with /proc mounted.");
  const std::string ProgramPath = RealPath(Program);
  const std::string Redownload = " Download the installer again; nothing has been installed.";
  struct stat St;
  if (::fstat(Program, &St) != 0)
    Fail("The installer file \"" + ProgramPath + "\" cannot be read: " + std::strerror(errno) + "." + Redownload);
  std::optional<TRunTimePart> Part;
  try {
    Part = FindRunTimePart(Program, St.st_size);
  } catch (const ERunTimeError& E) {
    Fail("The installer file \"" + ProgramPath + "\" is damaged: " + E.what() + "." + Redownload);
  }
  if (!Part) Fail("The installer file \"" + ProgramPath + "\" carries no run-time." + Redownload);

  RequireDesktopForWindows(argc);
  // As for the desktop: with any argument the application reads its
  // command line instead of opening windows.
  CommandLineRun = argc > 1;
  CatchEndingSignals(NoteEndingSignal);

  std::unique_ptr<TPrivateFolder> Folder;
  std::string BasePath;
  try {
    const auto Needed = static_cast<int64_t>(Part->UnpackedSize) + kSpaceSlack;
    BasePath = ChooseTempFolderWithRoom(SystemFolders(), Needed, "its run-time") + kRunTimeBase;
    ForceDirectories(BasePath, 0700);
    Folder = TPrivateFolder::CreateBelow(BasePath);
  } catch (const Exception& E) {
    Fail(E.Message());
  }
  // Handles that stay open into the application (dup clears close-on-exec).
  TLoaderHandoff Handoff;
  Handoff.Program = Program;
  Handoff.Folder = ::open(Folder->AccessPath().c_str(), O_RDONLY | O_DIRECTORY);
  Handoff.Base = ::open(BasePath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  Handoff.Name = Folder->Path().substr(BasePath.size(), Folder->Path().size() - BasePath.size() - 1);
  if (Handoff.Folder < 0 || Handoff.Base < 0) {
    const std::string Path = Folder->Path();
    Folder.reset();
    Fail("The installer cannot open its folder \"" + Path + "\": " + std::strerror(errno) + ".");
  }
  Written = &Handoff;
  EndIfSignalled();
  Handoff.Watch = StartWatcher(Handoff.Base, Handoff.Name, Handoff.Folder, Watcher);
  if (Handoff.Watch < 0) {
    const std::string Why = std::strerror(errno);
    Fail("The installer cannot start a process (" + Why + "); close some programs, then start it again.");
  }
  // From here on every failure ends this process, and the watcher removes
  // what was written.

  // A failure is reported once the check has ended: nothing may run while
  // the process ends.
  THostLibraryCheck HostLibraries(Folder->AccessPath());
  std::string Failure;
  try {
    UnpackRunTime(Program, *Part, Handoff.Folder, RunTimeWorkers(), [] { return EndingSignal.load() != 0; },
                  [&] { HostLibraries.Start(); });
  } catch (const ERunTimeStopped&) {
    EndIfSignalled();
  } catch (const ERunTimeWriteError& E) {
    Failure = "The installer could not write its run-time file \"" + E.Name + "\" into \"" + Folder->Path() +
              "\": " + std::strerror(E.Error) +
              ". Free some space there (or make it writable), then start the installer again.";
  } catch (const ERunTimeError& E) {
    Failure = "The installer file \"" + ProgramPath + "\" is damaged: " + E.what() + "." + Redownload;
  }
  const std::string Missing = HostLibraries.Wait();
  if (!Failure.empty()) Fail(Failure);
  EndIfSignalled();
  if (!Missing.empty())
    Fail("The installer cannot start: this system lacks the library \"" + Missing +
         "\", which an X11 or Wayland desktop normally provides. Install your distribution's package that "
         "contains it, then start the installer again.");

  const std::string Through = "/proc/self/fd/" + std::to_string(Handoff.Folder) + "/";
  for (const char* Variable : kForeignPluginVariables) ::unsetenv(Variable);
  ::setenv(kPluginPathVariable, (Through + kPluginFolder).c_str(), 1);
  ::setenv(kLoaderHandoffVariable, EncodeLoaderHandoff(Handoff).c_str(), 1);
  const std::string Application = Through + kApplication;
  // From here on a signal ends the loader (and the watcher removes the
  // run-time) or the application, which removes it itself.
  CatchEndingSignals(SIG_DFL);
  EndIfSignalled();
  RestoreClosedStandardOutput();
  ::execv(Application.c_str(), argv);
  Fail("The installer cannot start its application \"" + Folder->Path() + kApplication +
       "\": " + std::strerror(errno) + ".");
}
