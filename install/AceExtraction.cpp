#include "install/AceExtraction.h"

#include "install/UnAceV2.h"
#include "platform/Classes.h"
#include "platform/SysFolders.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>

bool AceStopRequested = false;

namespace {

TAceExtraction* CurrentExtraction = nullptr;

// A listing in progress: the state callbacks add up the entries' sizes and
// the other callbacks stay silent (the run that follows says what fails).
struct TAceListing {
  uint64_t Total = 0;
  bool Failed = false;
  // Told of every entry, when set.
  const TListedEntryEvent* Entry = nullptr;
};
TAceListing* CurrentListing = nullptr;

char AceTempFolder[kAcePathBufferSize];
// The password handed to the library for the run; typed ones are kept for
// the rest of the program's run, never shown or written anywhere.
std::string AcePassword;
std::string AceTypedPassword;
// The entry being written, for the progress of a view without gauges.
std::string AceEntryName;

constexpr int32_t kAnswerGoOn = ACE_ANSWER_GO_ON;
constexpr int32_t kAnswerNo = ACE_ANSWER_NO;
constexpr int32_t kAnswerCancel = ACE_ANSWER_CANCEL;

struct TAceErrorText {
  uint32_t Code;
  const char* Template;
};

constexpr TAceErrorText kGeneralErrors[] = {
    {512, "not enough memory"},
    {518, "could not detect available space on network drive"},
};
constexpr TAceErrorText kArchiveErrors[] = {
    {546, "AV of archive %s invalid"},
    {550, "could not open archive %s for reading"},
    {552, "error reading from archive %s"},
    {556, "archive %s is broken"},
    {558, "no files specified"},
    {559, "file is not an ACE archive"},
    {561, "this Dll version is not able to handle the archive"},
};
constexpr TAceErrorText kEntryErrors[] = {
    {576, "could not extract %s: name used by directory"},
    {580, "error writing %s"},
    {582, "error opening %s for writing"},
    {586, "compression method not known to this Dll version"},
    {587, "not enough space to extract %s"},
    {588, "creation of %s failed (write-protection?)"},
};
constexpr const char* kUnknown = "unknown";

template <size_t N>
const char* FindTemplate(const TAceErrorText (&Table)[N], uint32_t Code) {
  for (const TAceErrorText& E : Table)
    if (E.Code == Code) return E.Template;
  return nullptr;
}

// The template with the name in place of "%s", or followed by it.
std::string WithName(const std::string& Template, const std::string& Name) {
  const size_t At = Template.find("%s");
  if (At == std::string::npos) return Template + Name;
  return Template.substr(0, At) + Name + Template.substr(At + 2);
}

std::string Text(const char* P) { return P ? std::string(P) : std::string(); }

// The gauges count in signed 32-bit steps; what does not fit shows as full.
int32_t GaugeValue(uint64_t V) { return static_cast<int32_t>(std::min<uint64_t>(V, INT32_MAX)); }

// Runs a callback's body for the current extraction's listener; a failure
// inside is shown and cancels the run, since nothing may unwind into the
// library. Without an extraction there is no one to ask: the run ends.
int32_t Guarded(const std::function<int32_t(TExtractionListener&)>& Body) {
  if (!CurrentExtraction) return kAnswerCancel;
  TExtractionListener& Listener = CurrentExtraction->Listener();
  std::string Failure;
  try {
    return Body(Listener);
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
  return kAnswerCancel;
}

int32_t UnknownRequest(TExtractionListener& Listener) {
  Listener.Tell("unknown request", TNoticeKind::Error);
  return kAnswerCancel;
}

int32_t AskForPassword(TExtractionListener& Listener, AceRequestRecord& R) {
  const std::string Name = R.File ? Text(R.File->Name) : std::string();
  const std::string& Configured = CurrentExtraction->ConfiguredPassword();
  if (Configured.empty() && AceTypedPassword.empty()) {
    std::string Typed;
    if (!Listener.AskPassword("The file " + Name + " is encrypted. Enter the archive's password:", Typed))
      return kAnswerNo;
    AceTypedPassword = Typed;
    AcePassword = Typed;
    if (R.Global) R.Global->DecryptPassword = AcePassword.c_str();
    return kAnswerGoOn;
  }
  AcePassword = Configured.empty() ? AceTypedPassword : Configured;
  if (R.Global) R.Global->DecryptPassword = AcePassword.c_str();
  return Listener.Confirm("The file " + Name + " is encrypted. It will be extracted with the archive's password. Go on?")
             ? kAnswerGoOn
             : kAnswerNo;
}

void ShowProgress(TExtractionListener& Listener, const AceProgressData& Progress) {
  Listener.Idle();
  Listener.SetEntryPosition(static_cast<int32_t>(static_cast<uint32_t>(Progress.FileProcessed)));
  Listener.SetRunPosition(GaugeValue(Progress.TotalProcessed / 1024));
  Listener.SetRunScale(GaugeValue(Progress.TotalSize / 1024));
  Listener.RunBytes(AceEntryName, Progress.TotalProcessed, Progress.TotalSize);
  Listener.Idle();
}

int32_t ListedEntry(const AceStateRecord& State) {
  if (State.Kind != ACE_KIND_ENTRY || State.Code != ACE_STATE_ENTRY || !State.File) return kAnswerGoOn;
  const bool Folder = (State.File->Attributes & ACE_ATTRIBUTE_DIRECTORY) != 0;
  if (!Folder) {
    const uint64_t Size = State.File->Size;
    CurrentListing->Total = Size > UINT64_MAX - CurrentListing->Total ? UINT64_MAX : CurrentListing->Total + Size;
  }
  if (!CurrentListing->Entry) return kAnswerGoOn;
  // Nothing may unwind into the library: a failure ends the listing.
  try {
    (*CurrentListing->Entry)({Text(State.File->Name), Folder});
  } catch (...) {
    CurrentListing->Failed = true;
    return kAnswerCancel;
  }
  return kAnswerGoOn;
}

// Lists the archive at Path into Listing; false when it cannot be read whole.
bool RunListing(const std::string& Path, TAceListing& Listing) {
  CurrentListing = &Listing;
  const int32_t Result = AceListArchive(Path);
  CurrentListing = nullptr;
  return Result == 0 && !Listing.Failed;
}

}  // namespace

std::string PrepareUnAce(const std::string& Folder) {
  if (!LoadUnAceLibrary(Folder)) return "Unable to load unace2.dll!";
  if (const int32_t Code = InitUnAce(); Code != ACE_SUCCESS)
    return "Unable to initialize unace2.dll. Error code: " + std::to_string(Code);
  return "";
}

int32_t InitUnAce() {
  AceInitData Init{};
  Init.MaxArchiveTestBytes = 0x1FFFF;
  Init.MaxFileBufSize = 0x2FFFF;
  Init.CommentBuf = AceCommentBuffer();
  Init.CommentBufSize = kAceCommentBufferUsable;
  const std::string Temp = GetTempPath();
  std::snprintf(AceTempFolder, sizeof AceTempFolder, "%s", Temp.c_str());
  Init.TemporaryDir = AceTempFolder;
  Init.InfoCallback = AceInfoCallback;
  Init.ErrorCallback = AceErrorCallback;
  Init.RequestCallback = AceRequestCallback;
  Init.StateCallback = AceStateCallback;
  return CallAceInitDll(Init);
}

int32_t AceInfoCallback(AceInfoRecord*) { return kAnswerGoOn; }

int32_t AceErrorCallback(AceErrorRecord* Error) {
  if (CurrentListing) {
    CurrentListing->Failed = true;
    return kAnswerCancel;
  }
  return Guarded([Error](TExtractionListener& Listener) -> int32_t {
    Listener.Tell("ErrorProc", TNoticeKind::Plain);
    const char* Template = nullptr;
    std::string Name;
    switch (Error->Kind) {
      case 0:
        Template = FindTemplate(kGeneralErrors, Error->Code);
        Listener.Tell(std::string("Error: ") + (Template ? Template : kUnknown), TNoticeKind::Error);
        return Template ? kAnswerGoOn : kAnswerCancel;
      case 1:
        Template = FindTemplate(kArchiveErrors, Error->Code);
        Name = Error->Archive ? Text(Error->Archive->ArchiveName) : std::string();
        break;
      case 2:
        Template = FindTemplate(kEntryErrors, Error->Code);
        Name = Error->File ? Text(Error->File->Name) : std::string();
        break;
      case 3:
      case 4:
      case 5:
        // These kinds carry a plain name where an entry record would be.
        Name = Text(reinterpret_cast<const char*>(Error->File));
        break;
      default:
        return kAnswerCancel;
    }
    Listener.Tell(WithName(Template ? Template : kUnknown, Name), TNoticeKind::Error);
    return Template ? kAnswerGoOn : kAnswerCancel;
  });
}

int32_t AceRequestCallback(AceRequestRecord* Request) {
  if (CurrentListing)
    return Request->Kind == ACE_KIND_ARCHIVE && Request->Code == ACE_REQUEST_NEXT_VOLUME ? kAnswerGoOn : kAnswerCancel;
  return Guarded([Request](TExtractionListener& Listener) -> int32_t {
    switch (Request->Kind) {
      case 0:
      case 3:
        return UnknownRequest(Listener);
      case 1:
        return Request->Code == ACE_REQUEST_NEXT_VOLUME ? kAnswerGoOn : UnknownRequest(Listener);
      case 2:
        if (Request->Code == ACE_REQUEST_OVERWRITE) {
          const std::string Name = Request->File ? Text(Request->File->Name) : std::string();
          return Listener.Confirm("overwrite existing file " + Name) ? kAnswerGoOn : kAnswerNo;
        }
        if (Request->Code == ACE_REQUEST_PASSWORD) return AskForPassword(Listener, *Request);
        return UnknownRequest(Listener);
      default:
        return kAnswerCancel;
    }
  });
}

int32_t AceStateCallback(AceStateRecord* State) {
  if (CurrentListing) return ListedEntry(*State);
  // Counted before a stop is answered: the library keeps a checked entry.
  if (State->Kind == ACE_KIND_CHECKSUM && State->Code == ACE_STATE_CHECKSUM && State->Detail.ChecksumOk != 0 &&
      CurrentExtraction)
    CurrentExtraction->Listener().EntryWritten();
  if (AceStopRequested) return kAnswerCancel;
  return Guarded([State](TExtractionListener& Listener) -> int32_t {
    switch (State->Kind) {
      case 1:
        if (State->Code == ACE_STATE_ARCHIVE && State->Operation == ACE_OPERATION_EXTRACT && State->Archive)
          Listener.ShowLine(Text(State->Archive->ArchiveName));
        break;
      case 2:
        if (State->Code == ACE_STATE_ENTRY && State->Operation == ACE_OPERATION_EXTRACT && State->File) {
          AceEntryName = Text(State->File->Name);
          Listener.ShowLine(AceEntryName);
          // The low 32 bits, as a signed value; a gauge takes no maximum
          // below zero, so those show as the largest it can.
          const int32_t Low = static_cast<int32_t>(static_cast<uint32_t>(State->File->Size));
          Listener.SetEntryScale(Low < 0 ? INT32_MAX : Low);
        }
        break;
      case 7:
        if (State->Code == ACE_STATE_PROGRESS && State->Detail.Progress) ShowProgress(Listener, *State->Detail.Progress);
        break;
      case 8:
        if (State->Code == ACE_STATE_CHECKSUM && State->Detail.ChecksumOk == 0)
          Listener.Tell("CRC-check error", TNoticeKind::Error);
        break;
      default:
        break;
    }
    // Cancel may have been pressed while messages were processed.
    return AceStopRequested ? kAnswerCancel : kAnswerGoOn;
  });
}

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

TAceExtraction::TAceExtraction(TExtractionListener& Listener, const std::string& ConfiguredPassword)
    : FListener(Listener), FConfiguredPassword(ConfiguredPassword) {
  CurrentExtraction = this;
}

TAceExtraction::~TAceExtraction() {
  if (CurrentExtraction == this) CurrentExtraction = nullptr;
}

std::optional<uint64_t> TAceExtraction::UnpackedSize() {
  TAceListing Listing;
  if (!RunListing(ArchivePath, Listing)) return std::nullopt;
  return Listing.Total;
}

bool TAceExtraction::ListEntries(const TListedEntryEvent& Entry) {
  TAceListing Listing;
  Listing.Entry = &Entry;
  return RunListing(ArchivePath, Listing);
}

TExtractionResult TAceExtraction::Run(const std::string& TargetFolder) {
  CurrentExtraction = this;
  AceEntryName.clear();
  auto Refuse = [this](const std::string& Sentence) {
    FListener.Tell(Sentence, TNoticeKind::Error);
    return TExtractionResult{TExtractionOutcome::Failed, Sentence};
  };
  if (!UnAceLibraryLoaded())
    return Refuse("The ACE library (UnAceV2.Dll) could not be loaded when the installer started, so this archive "
                  "cannot be extracted. Start the installer again; if this keeps happening, the installer is damaged.");
  if (TargetFolder.size() >= kAcePathBufferSize)
    return Refuse("The destination folder's path is " + std::to_string(TargetFolder.size()) +
                  " bytes long, more than the ACE library accepts (" + std::to_string(kAcePathBufferSize - 1) +
                  "). Choose a folder with a shorter path.");
  const int32_t Result = AceExtractArchive(ArchivePath, TargetFolder, "", 0);
  const std::string End = Result == 0 ? "Done extracting!" : "Aborting extraction!";
  FListener.Tell(End, TNoticeKind::Information);
  if (Result == 0) return {TExtractionOutcome::Done, End};
  return {AceStopRequested ? TExtractionOutcome::Cancelled : TExtractionOutcome::Failed, End};
}

void TAceExtraction::Cancel() { AceStopRequested = true; }
