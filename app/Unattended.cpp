#include "app/Unattended.h"

#include "app/SupportFiles.h"

#include "install/AceExtraction.h"
#include "install/RarExtraction.h"
#include "install/ReplaceCheck.h"
#include "install/SpaceCheck.h"
#include "install/UnAceV2.h"
#include "platform/DesignData.h"
#include "platform/FileUtils.h"
#include "platform/IniFiles.h"
#include "platform/InstallerIni.h"
#include "platform/Payload.h"
#include "platform/SysUtils.h"
#include "storage/acFileStorage.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// A run stopped by Ctrl-C, SIGTERM or SIGHUP exits with one code, the one a
// shell reports for Ctrl-C, so a script needs a single test for "interrupted".
constexpr int kExitInterrupted = 130;

int StopSignal = 0;
TExtraction* ActiveRun = nullptr;

void Say(const std::string& Sentence) { std::fprintf(stderr, "%s\n", Sentence.c_str()); }

// The run on stderr: one progress line (the entry and the percentage of the
// run), rewritten in place on a terminal and a line of its own for each
// change elsewhere; every sentence of the run on a line of its own. The
// questions get the fixed answers the README lists.
class TStderrView : public TExtractionListener {
public:
  TStderrView() : FTerminal(::isatty(STDERR_FILENO) == 1) {}

  // Encrypted entries left out for want of a password.
  int Skipped() const { return FSkipped; }
  // Files written whole in this run.
  uint64_t Written() const { return FWritten; }
  void EndProgressLine() {
    if (FLineOpen) std::fputc('\n', stderr);
    FLineOpen = false;
  }

  void RunBytes(const std::string& Entry, uint64_t Done, uint64_t Total) override {
    const int Percent = Total == 0 ? -1 : static_cast<int>(std::min<uint64_t>(Done, Total) * 100 / Total);
    if (Entry != FEntry || Percent != FPercent) {
      FEntry = Entry;
      FPercent = Percent;
      const std::string Line = Percent < 0 ? Entry : Entry + "  " + std::to_string(Percent) + "%";
      if (FTerminal) {
        std::fprintf(stderr, "\r\033[K%s", Line.c_str());
        std::fflush(stderr);
        FLineOpen = true;
      } else {
        Say(Line);
      }
    }
    Idle();
  }
  // A signal reaches the run through the event loop.
  void Idle() override { QCoreApplication::processEvents(); }
  void Tell(const std::string& Text, TNoticeKind) override {
    EndProgressLine();
    Say(Text);
  }
  // Unlike the window's box, the line says where: a log read later has
  // nothing else to go by.
  void TellFailure(const std::string& Text, TNoticeKind Kind, const std::string& Volume,
                   const std::string& Entry) override {
    std::string Where;
    if (!Volume.empty()) Where = "volume " + Volume;
    if (!Entry.empty()) Where += (Where.empty() ? "" : ", ") + std::string("entry \"") + Entry + "\"";
    Tell(Where.empty() ? Text : Text + " (" + Where + ")", Kind);
  }
  void EntryWritten() override { ++FWritten; }
  bool Confirm(const std::string& Question) override {
    EndProgressLine();
    Say(Question + " Yes (unattended install).");
    return true;
  }
  bool AskPassword(const std::string& Prompt, std::string&) override {
    EndProgressLine();
    Say(Prompt + " None is configured (frmInstall ArchivePassword), so the entry is skipped.");
    ++FSkipped;
    return false;
  }

private:
  const bool FTerminal;
  bool FLineOpen = false;
  std::string FEntry;
  int FPercent = -2;
  int FSkipped = 0;
  uint64_t FWritten = 0;
};

// The stored files, written and removed as the main window's storage does
// it, but without the window: the storage's owner stands in for it.
class TSupportFiles : public TComponent {
public:
  TSupportFiles() : TComponent(nullptr) {
    SetName("frmMain");
    Storage = new TacFileStorage(this);
    Storage->SetName("FileStorage");
    SetUpSupportFiles(*Storage);
    Storage->OnExtracted = [this](TComponent*, const std::string& FileName, int32_t, bool Written) {
      RequireSupportFile(*Storage, FileName, Written);
    };
  }

  // Writes the files; Check is waited for before anything uses them.
  void Write(TDesignData& Design, TPayloadCheck* Check) {
    BeginLoading();
    ReadComponentDesign(*this, Design);
    for (TComponent* C : Components()) C->Loaded();
    Loaded();
    if (Check) Check->Verify();
  }

  TacFileStorage* Storage;
};

std::string ConfiguredPassword(TDesignData& Install) {
  TDesignComponent* Window = Install.Find("frmInstall");
  TDesignProperty* Value = Window ? Window->Find("ArchivePassword") : nullptr;
  if (!Value) return "";
  const std::unique_ptr<TStream> Stream = Value->Value.OpenStream();
  return ReadArchivePassword(*Stream);
}

// The last line of an interrupted run: what is there, and that nothing is
// left half-written.
int Interrupted(uint64_t Written, const std::string& Target) {
  const char* Abbreviation = sigabbrev_np(StopSignal);
  const std::string Signal = Abbreviation ? "SIG" + std::string(Abbreviation) : "signal " + std::to_string(StopSignal);
  Say("Stopped by " + Signal + ": " +
      std::to_string(Written) + (Written == 1 ? " file was" : " files were") + " installed into \"" + Target +
      "\"; a file being written when the run stopped was removed, so none is left half-written. Install again "
      "to complete the release.");
  return kExitInterrupted;
}

int ExitCodeOf(const TExtractionResult& Result, const TStderrView& View, const std::string& Target) {
  if (StopSignal) return Interrupted(View.Written(), Target);
  const int Skipped = View.Skipped();
  if (Result.Outcome != TExtractionOutcome::Done) return kExitFailed;
  if (Skipped == 0) return kExitInstalled;
  Say(std::to_string(Skipped) + (Skipped == 1 ? " encrypted entry was" : " encrypted entries were") +
      " not installed. Set the archive password with `installer-files set INSTALLER frmInstall ArchivePassword "
      "FILE -o NEW` and install again.");
  return kExitFailed;
}

// Extracts the archive installer.ini names from SupportDir into Target.
int Install(const std::string& SupportDir, const std::string& Target, TDesignData& InstallDesign, TComponent& Owner) {
  const TIniFile Ini(SupportDir + "installer.ini");
  const std::string ArchivePath = ResolveFileNameCase(SupportDir + Ini.ReadString(InstallerIni::kArchiveFileName, ""));
  const std::string Password = ConfiguredPassword(InstallDesign);
  TStderrView View;
  std::unique_ptr<TExtraction> Run;
  // Exactly "RAR" is RAR; any other type is ACE, as in the window.
  if (Ini.ReadString(InstallerIni::kArchiveType, "") == InstallerIni::kTypeRar) {
    auto* Rar = new TdRar(&Owner);
    Rar->Archivefilename = ArchivePath;
    Rar->Path2UnrarDll = SupportDir;
    Run = std::make_unique<TRarExtraction>(*Rar, View, [] { return 1; });
  } else {
    if (const std::string Failure = PrepareUnAce(SupportDir); !Failure.empty()) {
      Say(Failure);
      return kExitFailed;
    }
    auto Ace = std::make_unique<TAceExtraction>(View, Password);
    Ace->ArchivePath = ArchivePath;
    Run = std::move(Ace);
  }
  struct TLibraryRelease {
    ~TLibraryRelease() { UnloadUnAceLibrary(); }
  } Release;

  if (const std::optional<uint64_t> Needed = Run->UnpackedSize()) {
    if (const std::optional<uint64_t> Free = FreeSpaceOf(Target)) {
      if (const std::string Shortage = SpaceShortage(*Needed, *Free); !Shortage.empty()) {
        Say(Shortage + " Free some space there or choose another folder.");
        return kExitFailed;
      }
    }
  }
  // Nobody is there to ask: files already there are replaced, each named.
  if (const std::optional<std::vector<std::string>> Replaced = FilesToReplace(*Run, Target))
    for (const std::string& Path : *Replaced) Say("\"" + Path + "\" is already there and is replaced.");
  QCoreApplication::processEvents();
  if (StopSignal) return Interrupted(0, Target);
  // A signal reaches the run only while it goes, however it ends.
  struct TActive {
    explicit TActive(TExtraction* R) { ActiveRun = R; }
    ~TActive() { ActiveRun = nullptr; }
  };
  TExtractionResult Result;
  {
    TActive Active(Run.get());
    Result = Run->Run(Target);
  }
  View.EndProgressLine();
  return ExitCodeOf(Result, View, Target);
}

}  // namespace

TCommandLine ParseCommandLine(int argc, char** argv) {
  TCommandLine Command;
  bool Ours = false;
  for (int I = 1; I < argc; ++I) {
    const std::string A = argv[I];
    Ours = Ours || A == "--unattended" || A == "--help" || A == "--target" || A.rfind("--target=", 0) == 0;
  }
  if (!Ours) return Command;

  auto Wrong = [&](const std::string& Problem) {
    Command.Mode = TCommandLine::Wrong;
    Command.Problem = Problem;
    return Command;
  };
  bool Unattended = false;
  bool HaveTarget = false;
  for (int I = 1; I < argc; ++I) {
    const std::string A = argv[I];
    if (A == "--help") {
      Command.Mode = TCommandLine::Help;
      return Command;
    }
    if (A == "--unattended") {
      Unattended = true;
    } else if (A == "--target" || A.rfind("--target=", 0) == 0) {
      if (HaveTarget) return Wrong("--target is given twice.");
      HaveTarget = true;
      if (A == "--target") {
        if (I + 1 >= argc) return Wrong("--target needs the folder to install into.");
        Command.Target = argv[++I];
      } else {
        Command.Target = A.substr(std::strlen("--target="));
      }
      if (Command.Target.empty()) return Wrong("--target needs the folder to install into.");
    } else if (!A.empty() && A[0] == '-') {
      return Wrong("Unknown option " + A + ".");
    } else {
      return Wrong("Unexpected argument \"" + A + "\".");
    }
  }
  if (!Unattended) return Wrong("--target is only for an unattended install: add --unattended.");
  if (!HaveTarget) return Wrong("--unattended needs --target DIR, the folder to install into.");
  std::error_code Error;
  if (!std::filesystem::is_directory(Command.Target, Error))
    return Wrong(std::filesystem::exists(Command.Target, Error)
                     ? "The target \"" + Command.Target + "\" is not a folder."
                     : "The target folder \"" + Command.Target + "\" does not exist; create it first.");
  Command.Target = std::filesystem::absolute(Command.Target, Error).lexically_normal().string();
  while (Command.Target.size() > 1 && Command.Target.back() == '/') Command.Target.pop_back();
  Command.Mode = TCommandLine::Unattended;
  return Command;
}

std::string UsageText(const std::string& Program) {
  return "Usage: " + Program + " --unattended --target DIR\n"
         "       " + Program + " --help\n"
         "\n"
         "Installs the release without windows or music: the support files are written\n"
         "and removed as usual, and the release archive is extracted into DIR (which\n"
         "must exist), with its progress and every message on stderr. Existing files\n"
         "are overwritten, each named on stderr first; an encrypted entry uses the\n"
         "configured archive password, and without one it is skipped and the install\n"
         "fails.\n"
         "Without these options the installer opens its windows.\n"
         "\n"
         "Exit codes: 0 installed, 1 failed, 2 wrong usage,\n"
         "            130 interrupted (Ctrl-C, SIGTERM or SIGHUP stop the run as Cancel does).\n";
}

void StopUnattendedRun(int Signal) {
  if (!StopSignal) StopSignal = Signal;
  if (ActiveRun) ActiveRun->Cancel();
}

int RunUnattended(const std::string& Target, TDesignData& Storage, TDesignData& InstallDesign, TPayloadCheck* Check) {
  TSupportFiles Files;
  try {
    try {
      Files.Write(Storage, Check);
    } catch (const Exception&) {
      // A failure that a damaged block explains is reported as the damage.
      if (Check) Check->Verify();
      throw;
    }
    return Install(Files.Storage->ExtractFolder(), Target, InstallDesign, Files);
  } catch (const std::exception& E) {
    Say(E.what());
    return StopSignal ? kExitInterrupted : kExitFailed;
  }
}
