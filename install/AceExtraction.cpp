#include "install/AceExtraction.h"

#include "common/printable.h"
#include "install/UnAceV2.h"
#include "ace/volume_names.h"
#include "platform/Classes.h"
#include "platform/FileUtils.h"
#include "payload/InstallerIni.h"
#include "platform/SysFolders.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <functional>

// Set by Cancel and read in two places: AceStateCallback turns it into a cancel answer, and Pass
// uses it to tell a cancelled run from a failed one.
bool AceStopRequested = false;

namespace {

// Codes and kinds the callbacks' tables know that the library's header
// leaves unnamed (our library never sends them).
constexpr uint32_t kAceErrorNetworkSpace = 518;
constexpr uint32_t kAceErrorArchiveAuthenticity = 546;
constexpr uint32_t kAceErrorNoFilesSpecified = 558;
constexpr uint32_t kAceKindRequestOther = 3;
constexpr uint32_t kAceKindNamedFirst = 3;
constexpr uint32_t kAceKindNamedLast = 5;
// Error records of kinds 3 to 5 carry the address of a plain name where
// other kinds carry an entry record's.
struct TAceNamedErrorRecord {
  uint32_t Kind;
  uint32_t Code;
  uint32_t Operation;
  AceGlobalData* Global;
  AceArchiveData* Archive;
  const char* Name;
};
// AceErrorCallback copies a whole record of the library's type into this one, so the size and the
// place of the last pointer must agree. A change to either struct that breaks this stops the build
// instead of yielding a wild name pointer.
static_assert(sizeof(TAceNamedErrorRecord) == sizeof(AceErrorRecord));
static_assert(offsetof(TAceNamedErrorRecord, Name) == offsetof(AceErrorRecord, File));

struct TAceErrorText {
  uint32_t Code;
  const char* Template;
};

// One table for each kind of error, and a code is looked up only in the table of its own kind. The
// same number arriving under another kind therefore counts as unknown, which makes the error
// callback cancel.
constexpr TAceErrorText kGeneralErrors[] = {
    {ACE_ERROR_MEMORY, "not enough memory"},
    {kAceErrorNetworkSpace, "could not detect available space on network drive"},
};
constexpr TAceErrorText kArchiveErrors[] = {
    {kAceErrorArchiveAuthenticity, "AV of archive %s invalid"},
    {ACE_ERROR_OPEN_ARCHIVE, "could not open archive %s for reading"},
    {ACE_ERROR_READ_ARCHIVE, "error reading from archive %s"},
    {ACE_ERROR_BROKEN_ARCHIVE, "archive %s is broken"},
    {kAceErrorNoFilesSpecified, "no files specified"},
    {ACE_ERROR_NOT_ACE, "file is not an ACE archive"},
    {ACE_ERROR_VERSION, "this Dll version is not able to handle the archive"},
};
constexpr TAceErrorText kEntryErrors[] = {
    {ACE_ERROR_NAME_USED_BY_DIR, "could not extract %s: name used by directory"},
    {ACE_ERROR_WRITE, "error writing %s"},
    {ACE_ERROR_CREATE, "error opening %s for writing"},
    {ACE_ERROR_METHOD, "compression method not known to this Dll version"},
    {ACE_ERROR_DISK_FULL, "not enough space to extract %s"},
    {ACE_ERROR_READ_ONLY, "creation of %s failed (write-protection?)"},
};
constexpr const char* kUnknown = "unknown";

// Gives null for a code the table lacks. Callers need that difference: a known code lets the
// library go on, an unknown one ends the run.
template <size_t N>
const char* FindTemplate(const TAceErrorText (&Table)[N], uint32_t Code) {
  for (const TAceErrorText& E : Table)
    if (E.Code == Code) return E.Template;
  return nullptr;
}

// The template with the name in place of "%s", or followed by it.
std::string WithName(const std::string& Template, const std::string& Name) {
  // Only the first "%s" is replaced, by plain text joining and not by printf, so percent signs
  // inside a file name do no harm. "error writing %s" with "a.txt" gives "error writing a.txt".
  const size_t At = Template.find("%s");
  if (At == std::string::npos) return Template + Name;
  return Template.substr(0, At) + Name + Template.substr(At + 2);
}

// Building a std::string from a null pointer is undefined, so a missing name becomes an empty one.
std::string Text(const char* P) { return P ? std::string(P) : std::string(); }

// A name from the archive (or a path ending in one) as it is shown.
std::string Shown(const char* P) { return printable::escaped(Text(P)); }

// The gauges count in signed 32-bit steps; what does not fit shows as full.
int32_t GaugeValue(uint64_t V) { return static_cast<int32_t>(std::min<uint64_t>(V, INT32_MAX)); }

// Runs a callback's body for the running extraction's session; a failure
// inside is shown and cancels the run, since nothing may unwind into the
// library. Without a run there is no one to ask: the run ends.
int32_t Guarded(const std::function<int32_t(TAceSession&, TExtractionListener&)>& Body) {
  TAceSession* Session = TAceSession::Active();
  // A listing session has no Extraction, so it would be cancelled here too; callbacks that serve
  // listings must handle them before calling Guarded.
  if (!Session || !Session->Extraction) return ACE_ANSWER_CANCEL;
  TExtractionListener& Listener = Session->Extraction->Listener();
  // The text is kept until the handler has ended, so that telling the listener gets a try block of
  // its own: Tell may throw as well.
  std::string Failure;
  try {
    return Body(*Session, Listener);
  } catch (const std::exception& E) {
    Failure = E.what();
  } catch (...) {
    Failure = "An unexpected error occurred.";
  }
  try {
    Listener.Tell(Failure, TNoticeKind::Fault);
  } catch (...) {
    // Nowhere left to say it; the cancelled run still ends.
  }
  return ACE_ANSWER_CANCEL;
}

int32_t UnknownRequest(TExtractionListener& Listener) {
  Listener.Tell("unknown request", TNoticeKind::Error);
  return ACE_ANSWER_CANCEL;
}

// The entry in progress failed: a typed password it was decrypted with was
// most likely mistyped, so the next encrypted entry asks again.
void EntryFailed(TAceSession& Session, std::string& TypedPassword) {
  // A configured password is left alone, and so is a typed one that the current entry did not use.
  if (!Session.EntryUsesTypedPassword) return;
  // Overwritten first, because clear only sets the length and would leave the characters in
  // memory.
  std::fill(TypedPassword.begin(), TypedPassword.end(), '\0');
  TypedPassword.clear();
  Session.EntryUsesTypedPassword = false;
}

// The library gets a bare pointer, so the text is first copied into the session, which lives until
// the library call returns. Pointing at TypedPassword instead would break when EntryFailed clears
// it in mid-run.
void HandPassword(TAceSession& Session, AceRequestRecord& R, const std::string& Password) {
  Session.Password = Password;
  if (R.Global) R.Global->DecryptPassword = Session.Password.c_str();
}

int32_t AskForPassword(TAceSession& Session, std::string& TypedPassword, TExtractionListener& Listener,
                       AceRequestRecord& R) {
  const std::string Name = R.File ? Shown(R.File->Name) : std::string();
  Session.EntryUsesTypedPassword = false;
  if (Session.ConfiguredPassword.empty() && TypedPassword.empty()) {
    std::string Typed;
    if (!Listener.AskPassword("The file " + Name + " is encrypted. Enter the archive's password:", Typed))
      return ACE_ANSWER_NO;
    TypedPassword = Typed;
    HandPassword(Session, R, TypedPassword);
    Session.EntryUsesTypedPassword = true;
    return ACE_ANSWER_GO_ON;
  }
  const bool Typed = Session.ConfiguredPassword.empty();
  HandPassword(Session, R, Typed ? TypedPassword : Session.ConfiguredPassword);
  if (!Listener.Confirm("The file " + Name + " is encrypted. It will be extracted with the archive's password. Go on?"))
    return ACE_ANSWER_NO;
  Session.EntryUsesTypedPassword = Typed;
  return ACE_ANSWER_GO_ON;
}

// The entry's position is in bytes, cut to the low 32 bits just like the entry's scale. The run's
// gauge counts in units of 1024 bytes, so a total of 3 GiB becomes 3145728. RunBytes receives the
// full 64-bit numbers.
void ShowProgress(TAceSession& Session, TExtractionListener& Listener, const AceProgressData& Progress) {
  Listener.Idle();
  Listener.SetEntryPosition(static_cast<int32_t>(static_cast<uint32_t>(Progress.FileProcessed)));
  Listener.SetRunPosition(GaugeValue(Progress.TotalProcessed / 1024));
  Listener.SetRunScale(GaugeValue(Progress.TotalSize / 1024));
  Listener.RunBytes(Session.EntryName, Progress.TotalProcessed, Progress.TotalSize);
  Listener.Idle();
}

// Records other than an entry's are passed over with go on. A folder is reported with size 0,
// whatever its record says, so it adds nothing to UnpackedSize.
int32_t ListedEntry(TAceListing& Listing, const AceStateRecord& State) {
  if (State.Kind == ACE_KIND_ENTRY && State.Code == ACE_STATE_ENTRY && State.File) {
    const bool Folder = (State.File->Attributes & ACE_ATTRIBUTE_DIRECTORY) != 0;
    // Nothing may unwind into the library: a failure ends the listing.
    try {
      Listing.Entry({Text(State.File->Name), Folder ? 0 : State.File->Size, Folder});
    } catch (...) {
      Listing.Failed = true;
      return ACE_ANSWER_CANCEL;
    }
  }
  return ACE_ANSWER_GO_ON;
}

// Null both without a session and during an extraction, so a non-null result is enough for a
// callback to take the listing's path.
TAceListing* ActiveListing() {
  TAceSession* Session = TAceSession::Active();
  return Session ? Session->Listing : nullptr;
}


}  // namespace

TAceSession::TAceSession(TAceExtraction& Run, std::string Configured)
    : Extraction(&Run), ConfiguredPassword(std::move(Configured)) {}

TAceSession::TAceSession(TAceListing& Into) : Listing(&Into) {}

TAceSession::~TAceSession() { std::fill(Password.begin(), Password.end(), '\0'); }

TAceSession* TAceSession::Active() { return TOneLibrarySession<TAceSession>::Current(); }

void TAceSession::Failed(const std::string& Sentence, const std::string& Entry, TNoticeKind Kind) {
  if (FailureReason.empty()) {
    FailureReason = Sentence;
    FailureEntry = Entry;
  }
  if (Extraction) Extraction->Listener().Tell(Sentence, Kind);
}

// An empty result means success; otherwise it is a sentence to show. Loading must come before
// InitUnAce, which calls into the library.
std::string PrepareUnAce(const std::string& Folder) {
  if (!LoadUnAceLibrary(Folder)) return "Unable to load unace2.dll!";
  if (const int32_t Code = InitUnAce(); Code != ACE_SUCCESS)
    return "Unable to initialize unace2.dll. Error code: " + std::to_string(Code);
  return "";
}

// The callbacks are registered once, not for each archive, which is why they look up the current
// session each time they are called.
int32_t InitUnAce() {
  AceInitData Init{};
  Init.MaxArchiveTestBytes = kAceMaxArchiveTestBytes;
  Init.MaxFileBufSize = kAceMaxFileBufSize;
  Init.InfoCallback = AceInfoCallback;
  Init.ErrorCallback = AceErrorCallback;
  Init.RequestCallback = AceRequestCallback;
  Init.StateCallback = AceStateCallback;
  return CallAceInitDll(Init, GetTempPath());
}

int32_t UNACE_CALL AceInfoCallback(AceInfoRecord*) { return ACE_ANSWER_GO_ON; }

namespace {

// A volume the library could not open, as the session keeps it (a missing
// first volume is told once the pass is over).
void NoteUnopenedVolume(TAceSession& Session, const AceErrorRecord& Error, const TShownFolder& Folder) {
  if (Error.Kind == ACE_KIND_ARCHIVE && Error.Code == ACE_ERROR_OPEN_ARCHIVE && Error.Archive &&
      Session.UnopenedVolume.empty())
    Session.UnopenedVolume = Folder.Shown(Text(Error.Archive->ArchiveName));
}

}  // namespace

int32_t UNACE_CALL AceErrorCallback(AceErrorRecord* Error) {
  if (TAceListing* Listing = ActiveListing()) {
    Listing->Failed = true;
    NoteUnopenedVolume(*TAceSession::Active(), *Error, Listing->SupportFolder);
    return ACE_ANSWER_CANCEL;
  }
  return Guarded([Error](TAceSession& Session, TExtractionListener& Listener) -> int32_t {
    Listener.Tell("ErrorProc", TNoticeKind::Plain);
    const TShownFolder& Folder = Session.Extraction->SupportFolder;
    NoteUnopenedVolume(Session, *Error, Folder);
    const char* Template = nullptr;
    std::string Name;
    std::string Entry = Session.EntryName;
    if (Error->Kind == ACE_KIND_GENERAL) {
      Template = FindTemplate(kGeneralErrors, Error->Code);
      Session.Failed(std::string("Error: ") + (Template ? Template : kUnknown), Entry, TNoticeKind::Error);
      return Template ? ACE_ANSWER_GO_ON : ACE_ANSWER_CANCEL;
    }
    if (Error->Kind == ACE_KIND_ARCHIVE) {
      // The stream broke or could not be read: a typed password may be why.
      EntryFailed(Session, Session.Extraction->FTypedPassword);
      Template = FindTemplate(kArchiveErrors, Error->Code);
      Name = Error->Archive ? printable::escaped(Folder.Shown(Text(Error->Archive->ArchiveName))) : std::string();
    } else if (Error->Kind == ACE_KIND_ENTRY) {
      Template = FindTemplate(kEntryErrors, Error->Code);
      Name = Error->File ? Shown(Error->File->Name) : std::string();
      Entry = Name;
    } else if (Error->Kind >= kAceKindNamedFirst && Error->Kind <= kAceKindNamedLast) {
      TAceNamedErrorRecord Named;
      std::memcpy(&Named, Error, sizeof Named);
      Name = printable::escaped(Folder.Shown(Text(Named.Name)));
    } else {
      return ACE_ANSWER_CANCEL;
    }
    Session.Failed(WithName(Template ? Template : kUnknown, Name), Entry, TNoticeKind::Error);
    return Template ? ACE_ANSWER_GO_ON : ACE_ANSWER_CANCEL;
  });
}

int32_t UNACE_CALL AceRequestCallback(AceRequestRecord* Request) {
  if (ActiveListing())
    return Request->Kind == ACE_KIND_ARCHIVE && Request->Code == ACE_REQUEST_NEXT_VOLUME ? ACE_ANSWER_GO_ON
                                                                                         : ACE_ANSWER_CANCEL;
  return Guarded([Request](TAceSession& Session, TExtractionListener& Listener) -> int32_t {
    switch (Request->Kind) {
      case ACE_KIND_GENERAL:
      case kAceKindRequestOther:
        return UnknownRequest(Listener);
      case ACE_KIND_ARCHIVE:
        return Request->Code == ACE_REQUEST_NEXT_VOLUME ? ACE_ANSWER_GO_ON : UnknownRequest(Listener);
      case ACE_KIND_ENTRY:
        if (Request->Code == ACE_REQUEST_OVERWRITE) {
          const std::string Name = Request->File ? Shown(Request->File->Name) : std::string();
          return Listener.Confirm("overwrite existing file " + Name) ? ACE_ANSWER_GO_ON : ACE_ANSWER_NO;
        }
        if (Request->Code == ACE_REQUEST_PASSWORD)
          return AskForPassword(Session, Session.Extraction->FTypedPassword, Listener, *Request);
        return UnknownRequest(Listener);
      default:
        return ACE_ANSWER_CANCEL;
    }
  });
}

int32_t UNACE_CALL AceStateCallback(AceStateRecord* State) {
  // Kept before a stop is answered: which volumes a pass read decides
  // whether it read the whole set, and from its first volume.
  if (State->Kind == ACE_KIND_ARCHIVE && State->Code == ACE_STATE_ARCHIVE && State->Archive)
    if (TAceSession* Session = TAceSession::Active()) {
      if (Session->FirstVolume.empty()) {
        Session->FirstVolume = Text(State->Archive->ArchiveName);
        Session->FirstVolumeNumber = State->Archive->VolumeNumber;
      }
      Session->LastVolume = Text(State->Archive->ArchiveName);
      Session->LastVolumeNumber = State->Archive->VolumeNumber;
      Session->VolumeSet = (State->Archive->Flags & ACE_ARCHIVE_MULTIVOLUME) != 0;
    }
  if (TAceListing* Listing = ActiveListing()) return ListedEntry(*Listing, *State);
  // The entry a failure happens in: a file from its announcement until it
  // is checked (a folder's is over at once).
  if (TAceSession* Session = TAceSession::Active(); Session && Session->Extraction) {
    if (State->Kind == ACE_KIND_ENTRY && State->Code == ACE_STATE_ENTRY && State->File)
      Session->EntryName =
          (State->File->Attributes & ACE_ATTRIBUTE_DIRECTORY) != 0 ? std::string() : Shown(State->File->Name);
    // Counted before a stop is answered: the library reports an entry
    // whole once it is in place, and keeps it.
    if (State->Kind == ACE_KIND_CHECKSUM && State->Code == ACE_STATE_CHECKSUM && State->Detail.ChecksumOk != 0) {
      Session->Extraction->Listener().EntryWritten(Session->EntryName);
      Session->EntryName.clear();
    }
  }
  if (AceStopRequested) return ACE_ANSWER_CANCEL;
  return Guarded([State](TAceSession& Session, TExtractionListener& Listener) -> int32_t {
    switch (State->Kind) {
      case ACE_KIND_ARCHIVE:
        if (State->Code == ACE_STATE_ARCHIVE && State->Operation == ACE_OPERATION_EXTRACT && State->Archive)
          Listener.ShowLine(Session.Extraction->SupportFolder.Shown(Text(State->Archive->ArchiveName)));
        break;
      case ACE_KIND_ENTRY:
        if (State->Code == ACE_STATE_ENTRY && State->Operation == ACE_OPERATION_EXTRACT && State->File) {
          Session.EntryUsesTypedPassword = false;
          Listener.ShowLine(Shown(State->File->Name));
          // The low 32 bits, as a signed value; a gauge takes no maximum
          // below zero, so those show as the largest it can.
          const int32_t Low = static_cast<int32_t>(static_cast<uint32_t>(State->File->Size));
          Listener.SetEntryScale(Low < 0 ? INT32_MAX : Low);
        }
        break;
      case ACE_KIND_PROGRESS:
        if (State->Code == ACE_STATE_PROGRESS && State->Detail.Progress)
          ShowProgress(Session, Listener, *State->Detail.Progress);
        break;
      case ACE_KIND_CHECKSUM:
        if (State->Code == ACE_STATE_CHECKSUM && State->Detail.ChecksumOk == 0) {
          EntryFailed(Session, Session.Extraction->FTypedPassword);
          Session.Failed("CRC-check error", State->File ? Shown(State->File->Name) : Session.EntryName,
                         TNoticeKind::Error);
          Session.EntryName.clear();
        }
        break;
      default:
        break;
    }
    // Cancel may have been pressed while messages were processed.
    return AceStopRequested ? ACE_ANSWER_CANCEL : ACE_ANSWER_GO_ON;
  });
}

// Takes everything left in the stream as the password and drops line ends at its end only:
// "abc\r\n" gives "abc", while spaces are kept. An empty stream gives an empty string, which
// AskForPassword treats as no configured password.
std::string ReadArchivePassword(TStream& Stream) {
  // The value comes from the installer's own data; a password is a line of
  // text, so anything longer is damage, not something to allocate for.
  const int64_t Length = Stream.Remaining();
  if (Length < 0 || Length > kMaxArchivePasswordBytes)
    throw EReadError("The archive password the installer carries is " + std::to_string(Length) +
                     " bytes long; at most " + std::to_string(kMaxArchivePasswordBytes) +
                     " are accepted. Download the installer again.");
  std::string Bytes(static_cast<size_t>(Length), '\0');
  Stream.ReadBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  while (!Bytes.empty() && (Bytes.back() == '\n' || Bytes.back() == '\r')) Bytes.pop_back();
  return Bytes;
}

TAceExtraction::TAceExtraction(TExtractionListener& Listener, std::string Password)
    : ConfiguredPassword(std::move(Password)), FListener(Listener) {}

bool TAceExtraction::List(const std::function<void(const TArchiveEntry&)>& Entry) {
  TAceListing Listing{Entry, false, SupportFolder};
  int32_t Result;
  FListFailure.clear();
  {
    TAceSession Session(Listing);
    Result = AceListArchive(ArchivePath);
    FListFailure = MissingFirstVolume(Session).Phrase;
  }
  return Result == ACE_SUCCESS && !Listing.Failed;
}


TExtractionResult TAceExtraction::Run(const std::string& TargetFolder, std::optional<uint64_t>) {
  if (TargetFolder.size() >= kAcePathBufferSize) {
    const std::string Sentence = "The destination folder's path is " + std::to_string(TargetFolder.size()) +
                                 " bytes long, more than the ACE library accepts (" +
                                 std::to_string(kAcePathBufferSize - 1) + "). Choose a folder with a shorter path.";
    FListener.Tell(Sentence, TNoticeKind::Error);
    return {TExtractionOutcome::Failed, Sentence, "", ""};
  }
  return Pass([&] { return AceExtractArchive(ArchivePath, TargetFolder, "", 0); }, "Done extracting!");
}

TExtractionResult TAceExtraction::Test(std::optional<uint64_t>) {
  return Pass([&] { return AceTestArchive(ArchivePath); }, "Done testing!");
}

TExtractionResult TAceExtraction::Pass(const std::function<int32_t()>& Call, const std::string& Done) {
  if (!UnAceLibraryLoaded()) {
    const std::string Sentence =
        "The ACE library (UnAceV2.Dll) could not be loaded when the installer started, so this archive "
        "cannot be extracted. Start the installer again; if this keeps happening, the installer is damaged.";
    FListener.Tell(Sentence, TNoticeKind::Error);
    return {TExtractionOutcome::Failed, Sentence, "", ""};
  }
  int32_t Result;
  std::string Reason;
  std::string Entry;
  {
    TAceSession Session(*this, ConfiguredPassword);
    Result = Call();
    if (Result == ACE_SUCCESS) {
      if (const std::string Missing = MissingVolume(Session); !Missing.empty()) {
        FListener.Tell("The archive's volume " + Missing + " is missing, one of the " +
                           std::to_string(ReleaseVolumes) + " that installer.ini names (" +
                           InstallerIni::Spelled(InstallerIni::kDisks) +
                           "): the installer may be damaged, download it again.",
                       TNoticeKind::Error);
        Result = ACE_ERROR_OPEN_ARCHIVE;
        Session.FailureReason = "its volume " + Missing + " is missing";
      }
    } else if (const TMissingFirstVolume First = MissingFirstVolume(Session); !First.Sentence.empty()) {
      // The library's own words ("could not open archive ... for reading")
      // do not say why a volume that is no part of the release was looked for.
      FListener.Tell(First.Sentence, TNoticeKind::Error);
      Session.FailureReason = First.Phrase;
    }
    Reason = Session.FailureReason;
    Entry = Session.FailureEntry;
  }
  const bool Whole = Result == ACE_SUCCESS;
  const std::string End = Whole ? Done : "Aborting extraction!";
  FListener.Tell(End, TNoticeKind::Information);
  if (Whole) return {TExtractionOutcome::Done, End, "", ""};
  return {AceStopRequested ? TExtractionOutcome::Cancelled : TExtractionOutcome::Failed, End, Reason, Entry};
}

TMissingFirstVolume TAceExtraction::MissingFirstVolume(const TAceSession& Session) const {
  if (Session.FirstVolume.empty() || Session.FirstVolumeNumber == 0 || Session.UnopenedVolume.empty()) return {};
  return MissingFirstVolumeText(printable::escaped(Session.UnopenedVolume),
                                printable::escaped(SupportFolder.Shown(Session.FirstVolume)),
                                uint64_t{Session.FirstVolumeNumber} + 1);
}

std::string TAceExtraction::MissingVolume(const TAceSession& Session) const {
  if (!Session.VolumeSet || Session.LastVolume.empty() || ReleaseVolumes <= 0) return "";
  const uint32_t Read = Session.LastVolumeNumber + 1;
  if (Read >= static_cast<uint32_t>(ReleaseVolumes)) return "";
  return printable::escaped(SupportFolder.Shown(ace::volumePath(Session.LastVolume, Read)));
}

// Returns at once, without waiting for the run to end; the library learns of the stop from the
// next state callback that answers cancel.
void TAceExtraction::Cancel() { AceStopRequested = true; }
