#include "app/Unattended.h"

#include "app/SupportFiles.h"

#include "common/printable.h"

#include "install/AceExtraction.h"
#include "install/ReleaseExtraction.h"
#include "install/ReplaceCheck.h"
#include "install/SpaceCheck.h"
#include "install/UnAceV2.h"
#include "platform/DesignData.h"
#include "platform/FileUtils.h"
#include "platform/IniFiles.h"
#include "payload/InstallerIni.h"
#include "payload/Payload.h"
#include "platform/LibraryLoader.h"
#include "platform/Signals.h"
#include "platform/SysUtils.h"
#include "platform/WindowlessApplication.h"
#include "storage/acFileStorage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

int StopSignal = 0;
TExtraction* ActiveRun = nullptr;

// A signal that arrived counts even before the message loop has passed it
// on (it may have cut the writing of the support files short).
bool Interrupted() { return StopSignal != 0 || TerminationSignalPending() != 0; }

void Say(const std::string& Sentence) { std::fprintf(stderr, "%s\n", Sentence.c_str()); }

// The run on stderr, in the style the command line chose:
// - Lines: one progress line (the entry and the percentage of the run),
//   rewritten in place on a terminal and a line of its own for each change
//   elsewhere; every sentence of the run on a line of its own;
// - Quiet: no progress; the sentences are held and shown only when the run
//   fails;
// - Plain: every sentence on stderr as with Lines, and on stdout one line
//   per entry once it is written whole (checked and in place; an entry
//   that fails gets none): "PERCENT<tab>BYTES<tab>NAME", the percentage
//   and the bytes of the whole run done so far ("-" for a percentage that
//   cannot be known).
// The questions get the fixed answers the README lists.
class TStderrView : public TExtractionListener {
public:
  explicit TStderrView(TCommandLine::TProgress Style)
      : FStyle(Style), FTerminal(::isatty(STDERR_FILENO) == 1) {}

  // Encrypted entries left out for want of a password.
  int Skipped() const { return FSkipped; }
  // Sentences told as errors (a damaged entry in a test among them).
  int Errors() const { return FErrors; }
  bool Quiet() const { return FStyle == TCommandLine::Quiet; }
  // Files written whole in this run.
  uint64_t Written() const { return FWritten; }

  // Ends the progress; a run that failed shows what quiet held back.
  void Finish(bool Failed) {
    EndProgressLine();
    FPlainPending = false;
    if (Failed)
      for (const std::string& Sentence : FHeld) Say(Sentence);
    FHeld.clear();
  }

  void RunBytes(const std::string& Entry, uint64_t Done, uint64_t Total) override {
    if (FStyle == TCommandLine::Plain) {
      FEntry = Entry;
      FDone = Done;
      FTotal = Total;
      FPlainPending = true;
    } else if (FStyle == TCommandLine::Lines) {
      ShowProgressLine(Entry, Total == 0 ? -1 : PercentOf(Done, Total));
    }
    Idle();
  }
  // A signal reaches the run through the message loop.
  void Idle() override { WindowlessApplication().ProcessMessages(); }
  void Tell(const std::string& Text, TNoticeKind Kind) override {
    if (Kind == TNoticeKind::Error || Kind == TNoticeKind::Fault) ++FErrors;
    Show(Text);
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
  void TellLoadFailure(const std::string& Text, TNoticeKind Kind, const std::string& Reason) override {
    Tell(WithLoadReason(Text, Reason), Kind);
  }
  void EntryWritten(const std::string& Entry) override {
    ++FWritten;
    if (FPlainPending && Entry == FEntry) PrintPlainEntry();
    FPlainPending = false;
  }
  bool Confirm(const std::string& Question) override {
    Show(Question + " Yes (unattended install).");
    return true;
  }
  bool AskPassword(const std::string& Prompt, std::string&) override {
    Show(Prompt + " None is configured (frmInstall ArchivePassword), so the entry is skipped.");
    ++FSkipped;
    return false;
  }

private:
  static int PercentOf(uint64_t Done, uint64_t Total) {
    return static_cast<int>(std::min<uint64_t>(Done, Total) * 100 / Total);
  }

  void Show(const std::string& Sentence) {
    if (FStyle == TCommandLine::Quiet) {
      FHeld.push_back(Sentence);
      return;
    }
    EndProgressLine();
    Say(Sentence);
  }

  void ShowProgressLine(const std::string& Entry, int Percent) {
    if (Entry == FEntry && Percent == FPercent) return;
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

  void EndProgressLine() {
    if (FLineOpen) std::fputc('\n', stderr);
    FLineOpen = false;
  }

  void PrintPlainEntry() {
    const std::string Percent = FTotal == 0 ? "-" : std::to_string(PercentOf(FDone, FTotal));
    std::printf("%s\t%llu\t%s\n", Percent.c_str(), static_cast<unsigned long long>(FDone), FEntry.c_str());
    std::fflush(stdout);
  }

  const TCommandLine::TProgress FStyle;
  const bool FTerminal;
  bool FLineOpen = false;
  std::string FEntry;
  int FPercent = -2;
  uint64_t FDone = 0;
  uint64_t FTotal = 0;
  // The plain line of the entry being written, held until it is whole.
  bool FPlainPending = false;
  int FSkipped = 0;
  int FErrors = 0;
  uint64_t FWritten = 0;
  std::vector<std::string> FHeld;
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

  // Writes the files; the storage waits for Check's verdict before it
  // hands them out.
  void Write(TDesignData& Design, TPayloadCheck* Check) {
    if (Check) Storage->SetPayloadCheck(*Check);
    BeginLoading();
    ReadComponentDesign(*this, Design);
    for (TComponent* C : Components()) C->Loaded();
    Loaded();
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

// The release archive installer.ini names, in the support folder, with the
// extraction of its format (exactly "RAR" is RAR; any other type is ACE, as
// in the window).
struct TRelease {
  std::string ArchivePath;
  std::unique_ptr<TExtraction> Extraction;

  TRelease() = default;
  TRelease(const TRelease&) = delete;
  TRelease& operator=(const TRelease&) = delete;
  ~TRelease() {
    Extraction.reset();
    UnloadUnAceLibrary();
  }

  // Empty, or the sentence saying why the release cannot be read. The
  // support folder is SupportDir, named SupportName to the user.
  std::string Open(const std::string& SupportDir, const std::string& SupportName, TDesignData& InstallDesign,
                   TExtractionListener& View, TComponent& Owner) {
    const TIniFile Ini(SupportDir + "installer.ini");
    TReleaseArchive Archive;
    Archive.Type = Ini.ReadString(InstallerIni::kArchiveType, "");
    Archive.Path = ArchivePath = ResolveFileNameCase(SupportDir + Ini.ReadString(InstallerIni::kArchiveFileName, ""));
    Archive.Volumes = Ini.ReadInteger(InstallerIni::kDisks, 0);
    // Read (and checked) for every release; only the ACE extraction keeps
    // it, so the secret has one holder.
    Archive.Password = ConfiguredPassword(InstallDesign);
    Archive.SupportDir = SupportDir;
    Archive.SupportFolder = {SupportDir, SupportName};
    if (InstallerIni::ArchiveFormat(Archive.Type) == InstallerIni::TArchiveFormat::Ace)
      if (std::string Failure = PrepareUnAce(SupportDir); !Failure.empty())
        return WithLoadReason(Failure, TShownFolder{SupportDir, SupportName}.ShownIn(UnAceLibraryError()));
    // No gauges here: the total scale is never shown.
    Extraction = MakeReleaseExtraction(Archive, View, *new TdRar(&Owner), [] { return 1; });
    return "";
  }

  std::string Name() const { return ExtractFileName(ArchivePath); }
};

// Runs Pass with the signal handler able to stop it.
TExtractionResult Stoppable(TExtraction& Run, const std::function<TExtractionResult()>& Pass) {
  struct TActive {
    explicit TActive(TExtraction* R) { ActiveRun = R; }
    ~TActive() { ActiveRun = nullptr; }
  } Active(&Run);
  return Pass();
}

// The last line of an interrupted install: what is there, and that nothing
// is left half-written.
int InterruptedInstall(uint64_t Written, const std::string& Target) {
  const int Signal = StopSignal != 0 ? StopSignal : TerminationSignalPending();
  const std::string Name = SignalName(Signal);
  Say("Stopped by " + Name + ": " + std::to_string(Written) + (Written == 1 ? " file was" : " files were") +
      " installed into \"" + Target +
      "\"; a file being written when the run stopped was removed, so none is left half-written. Install again "
      "to complete the release.");
  return kExitInterrupted;
}

int SkippedEntriesFailure(int Skipped) {
  Say(std::to_string(Skipped) + (Skipped == 1 ? " encrypted entry was" : " encrypted entries were") +
      " not installed. Set the archive password with `installer-files set INSTALLER frmInstall ArchivePassword "
      "FILE -o NEW` and install again.");
  return kExitFailed;
}

// Extracts the release into Target.
int Install(TRelease& Release, const std::string& Target, TStderrView& View) {
  // One listing serves the space check, the check of what stands in the
  // way, the files replaced and the run's total; an archive that cannot be
  // listed to its end is left to the run, which says why.
  const TReleaseSurvey Survey = SurveyRelease(*Release.Extraction, Target);
  if (!Survey.Conflicts.empty()) {
    Say(ConflictSentence(Target, Survey.Conflicts, "give another --target."));
    return kExitFailed;
  }
  if (Survey.Listed) {
    if (const std::optional<uint64_t> Free = FreeSpaceOf(Target)) {
      if (const std::string Shortage = SpaceShortage(Survey.UnpackedSize, *Free); !Shortage.empty()) {
        Say(Shortage + " Free some space there or choose another folder.");
        return kExitFailed;
      }
    }
  }
  // Nobody is there to ask: files already there are replaced, each named
  // (those of a release that cannot be listed to its end too, as far as it
  // can: the run writes them before it fails).
  for (const std::string& Path : Survey.Replaced)
    View.Tell("\"" + printable::escaped(Path) + "\" is already there and is replaced.", TNoticeKind::Plain);
  WindowlessApplication().ProcessMessages();
  if (Interrupted()) return InterruptedInstall(0, Target);
  const TExtractionResult Result =
      Stoppable(*Release.Extraction, [&] {
        return Release.Extraction->Run(Target, Survey.Listed ? std::optional<uint64_t>(Survey.UnpackedSize) : std::nullopt);
      });
  const bool Done = Result.Outcome == TExtractionOutcome::Done;
  View.Finish(!Done || View.Skipped() != 0);
  if (Interrupted()) return InterruptedInstall(View.Written(), Target);
  if (!Done) return kExitFailed;
  return View.Skipped() == 0 ? kExitInstalled : SkippedEntriesFailure(View.Skipped());
}

// The entries on stdout: size and name as it will be installed (either
// separator of the archive as '/'; a folder's name ends in '/'), then the
// count and the sum.
int ListEntries(TRelease& Release) {
  uint64_t Count = 0;
  uint64_t Total = 0;
  const bool Listed = Release.Extraction->List([&](const TArchiveEntry& Entry) {
    std::string Name = Entry.Name;
    std::replace(Name.begin(), Name.end(), '\\', '/');
    if (Entry.Folder && (Name.empty() || Name.back() != '/')) Name += '/';
    std::printf("%12llu  %s\n", static_cast<unsigned long long>(Entry.Size), printable::escaped(Name).c_str());
    ++Count;
    Total += Entry.Size;
  });
  if (!Listed) {
    const std::string Why = Release.Extraction->ListFailure();
    Say("The release archive \"" + Release.Name() + "\" cannot be read to its end (" +
        (Why.empty() ? "a volume is missing or damaged" : Why) +
        "); the list above is incomplete. Download the installer again.");
    return kExitFailed;
  }
  std::printf("%llu entries, %llu bytes\n", static_cast<unsigned long long>(Count),
              static_cast<unsigned long long>(Total));
  return kExitInstalled;
}

// Decodes every entry and checks it; the payload was checked when the
// support files were written.
int TestRelease(TRelease& Release, TStderrView& View) {
  const TExtractionResult Result = Stoppable(*Release.Extraction, [&] { return Release.Extraction->Test(std::nullopt); });
  const bool Whole = Result.Outcome == TExtractionOutcome::Done && View.Errors() == 0 && View.Skipped() == 0;
  View.Finish(!Whole);
  if (Interrupted()) return kExitInterrupted;
  if (!Whole) {
    // The entry and the reason of the failure's own line: the last entry
    // checked whole is not where the damage is.
    const std::string Where = Result.Entry.empty() ? "" : " (at the entry \"" + Result.Entry + "\")";
    const std::string Reason = !Result.Reason.empty() ? Result.Reason
                               : !Result.Text.empty() ? Result.Text
                                                      : "it could not be read to its end";
    Say("The release archive \"" + Release.Name() + "\" is damaged" + Where + ": " + Reason +
        ". Download the installer again.");
    return kExitFailed;
  }
  if (!View.Quiet()) Say("The installer and its release archive \"" + Release.Name() + "\" are whole.");
  return kExitInstalled;
}

// The target as the messages name it: absolute, without "." and "..", and
// without a trailing '/'.
std::string AbsoluteTarget(const std::string& Given) { return AbsolutePath(Given); }

// Creates the target folder with its parents, as mkdir -p does; empty, or
// the sentence saying why it cannot be used.
std::string PrepareTarget(const std::string& Target) {
  std::error_code Error;
  const std::filesystem::file_status Status = std::filesystem::status(Target, Error);
  if (std::filesystem::is_directory(Status)) return "";
  if (std::filesystem::exists(Status))
    return "The target \"" + Target + "\" is not a folder. Name a folder to install into.";
  std::filesystem::create_directories(Target, Error);
  if (Error)
    return "The target folder \"" + Target + "\" cannot be created: " + Error.message() +
           ". Name a folder you may create, or create it first.";
  return "";
}

}  // namespace

void StopUnattendedRun(int Signal) {
  if (!StopSignal) StopSignal = Signal;
  if (ActiveRun) ActiveRun->Cancel();
}

int RunUnattended(const TCommandLine& Command, TDesignData& Storage, TDesignData& InstallDesign,
                  TPayloadCheck* Check) {
  const std::string Target = Command.Mode == TCommandLine::Unattended ? AbsoluteTarget(Command.Target) : "";
  if (Command.Mode == TCommandLine::Unattended) {
    if (const std::string Problem = PrepareTarget(Target); !Problem.empty()) {
      Say(Problem);
      return kExitFailed;
    }
  }
  TSupportFiles Files;
  try {
    try {
      Files.Write(Storage, Check);
    } catch (const Exception&) {
      // Cut short by a signal: nothing to report, and no time to read the
      // rest of the block.
      if (Interrupted()) return kExitInterrupted;
      // A failure that a damaged block explains is reported as the damage.
      if (Check) Check->Verify();
      throw;
    }
    TStderrView View(Command.Progress);
    TRelease Release;
    if (const std::string Failure = Release.Open(Files.Storage->ExtractFolder(), Files.Storage->ExtractFolderName(),
                                                 InstallDesign, View, Files);
        !Failure.empty()) {
      Say(Failure);
      return kExitFailed;
    }
    switch (Command.Mode) {
      case TCommandLine::List: return ListEntries(Release);
      case TCommandLine::Check: return TestRelease(Release, View);
      default: return Install(Release, Target, View);
    }
  } catch (const std::exception& E) {
    if (Interrupted()) return kExitInterrupted;
    Say(E.what());
    return kExitFailed;
  }
}
