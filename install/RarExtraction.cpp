#include "install/RarExtraction.h"

#include "common/printable.h"
#include "platform/FileUtils.h"
#include "platform/LibraryLoader.h"
#include "rar/volume_names.h"

#include <algorithm>
#include <climits>

namespace {

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

// The data handler's answers to the library.
constexpr int32_t kTakeBlock = 1;
constexpr int32_t kRefuseBlock = 0;
// A fifth of a screen frame: well within what a user sees as at once, and
// far less often than the library delivers blocks.
constexpr std::chrono::milliseconds kIdleInterval{3};

}  // namespace

TRarExtraction::TRarExtraction(TdRar& Rar, TExtractionListener& Listener, std::function<int32_t()> VolumeCount)
    : FRar(Rar), FListener(Listener), FVolumeCount(std::move(VolumeCount)) {
  FRar.OnError = [this](TComponent*, int32_t Code) { Error(Code); };
  FRar.OnExtracting = [this](TComponent*, TRARHeaderData Header) {
    FEntryName = printable::escaped(RarEntryName(Header));
    FEntrySpansVolumes = false;
  };
  FRar.OnExtract = [this](TComponent*, TRARHeaderData Header, bool Result) {
    ReportExtracted(FListener, Header);
    if (Result && !IsRarFolder(Header)) FListener.EntryWritten(FEntryName);
  };
  FRar.OnProcessData = [this](TComponent*, unsigned char*, int32_t BlockSize, int32_t Position) {
    return ProcessData(BlockSize, Position);
  };
  FRar.OnVolumeChange = [this](TComponent*, char* Volume, int32_t) {
    if (Volume) {
      FPreviousVolume = FVolume;
      FVolume = Volume;
      FEntrySpansVolumes = !FEntryName.empty();
    }
    FListener.AdvanceRun();
    return 1;
  };
}

bool TRarExtraction::List(const std::function<void(const TArchiveEntry&)>& Entry) {
  bool Opened = false;
  const int32_t Code = FRar.List([&](const TRARHeaderData& Header) {
    Opened = true;
    const bool Folder = IsRarFolder(Header);
    Entry({RarEntryName(Header), Folder ? 0 : Header.UnpSize, Folder});
  });
  FListFailure.clear();
  if (Code == kRarLibraryNotLoaded)
    FListFailure = WithLoadReason(TdRar::ErrorText(Code), SupportFolder.ShownIn(FRar.LibraryError()));
  else if (Code == RAR_EOPEN && !Opened)
    FListFailure = MissingFirstVolume().Phrase;
  return Code == 0;
}

TExtractionResult TRarExtraction::Run(const std::string& TargetFolder, std::optional<uint64_t> Total) {
  // The library reports no run total: without one from the caller, a
  // listing gives it (an archive that cannot be listed leaves it unknown,
  // and the run says why).
  if (!Total) {
    uint64_t Listed = 0;
    if (List([&](const TArchiveEntry& Entry) { Listed = AddEntrySize(Listed, Entry.Size); }))
      Total = Listed;
  }
  FRunTotal = Total.value_or(0);
  FLastCode.reset();
  FEntryName.clear();
  FVolume = FRar.Archivefilename;
  FPreviousVolume.clear();
  FEntrySpansVolumes = false;
  FRunDone = 0;
  FLastIdle = {};
  FRar.TargetDirectory = TargetFolder;
  FListener.SetRunScale(FVolumeCount());
  FRar.Extract();
  if (!FLastCode) return {TExtractionOutcome::Cancelled, "", "", ""};
  const std::string Text = Sentence(*FLastCode);
  switch (*FLastCode) {
    case RAR_END_ARCHIVE:
    case kRarEndOfArchive:
      return {TExtractionOutcome::Done, Text, "", ""};
    case RAR_CANCELLED:
      return {TExtractionOutcome::Cancelled, Text, "", ""};
    case kRarLibraryNotLoaded:
      return {TExtractionOutcome::Failed, Text, WithLoadReason(Text, SupportFolder.ShownIn(FRar.LibraryError())), ""};
    case kRarOpenFailed:
      if (const TMissingFirstVolume First = MissingFirstVolume(); !First.Phrase.empty())
        return {TExtractionOutcome::Failed, Text, First.Phrase, ""};
      return {TExtractionOutcome::Failed, Text, Text, ""};
    default:
      // The entry the failure's own line names.
      return {TExtractionOutcome::Failed, Text, Text, FEntryName};
  }
}

TExtractionResult TRarExtraction::Test(std::optional<uint64_t> Total) {
  FRar.TestOnly = true;
  const TExtractionResult Result = Run("", Total);
  FRar.TestOnly = false;
  return Result;
}

void TRarExtraction::Cancel() { FRar.Stop = true; }

void TRarExtraction::Error(int32_t Code) {
  FLastCode = Code;
  const bool Failure = Code != RAR_END_ARCHIVE && Code != kRarEndOfArchive && Code != RAR_CANCELLED;
  const std::string Text = Sentence(Code);
  if (!Failure) {
    FListener.Tell(Text, TNoticeKind::Plain);
    return;
  }
  // Nothing was read yet: no volume to name.
  if (Code == kRarLibraryNotLoaded) {
    FListener.TellLoadFailure(Text, TNoticeKind::Plain, SupportFolder.ShownIn(FRar.LibraryError()));
    return;
  }
  // The library's own code for the refused open says less than the
  // sentence that follows it, which names the volume itself.
  if ((Code == RAR_EOPEN && FEntryName.empty()) || Code == kRarOpenFailed) {
    if (!MissingFirstVolume().Sentence.empty()) {
      if (Code == kRarOpenFailed) FListener.Tell(Text, TNoticeKind::Plain);
      return;
    }
  }
  // Volumes lie in the support folder: their names are what a user knows.
  std::string Volume = Quoted(ExtractFileName(FVolume));
  if (FEntrySpansVolumes && !FPreviousVolume.empty()) Volume += ", after " + Quoted(ExtractFileName(FPreviousVolume));
  FListener.TellFailure(Text, TNoticeKind::Plain, Volume, FEntryName);
}

std::string TRarExtraction::Sentence(int32_t Code) const {
  // The component's text for an archive that cannot be opened names no
  // archive; the user is told which one, by the path they can look at.
  if (Code == kRarOpenFailed) {
    if (const TMissingFirstVolume First = MissingFirstVolume(); !First.Sentence.empty()) return First.Sentence;
    return "The archive " + SupportFolder.Shown(FRar.Archivefilename) +
           " could not be opened. The installer may be damaged: download it again.";
  }
  return TdRar::ErrorText(Code);
}

TMissingFirstVolume TRarExtraction::MissingFirstVolume() const {
  const std::string& Given = FRar.Archivefilename;
  if (Given.empty() || !FileExists(Given)) return {};
  // RAR 5 names its volumes ".partN.rar" and so does RAR 4 when it says
  // so; a name of that shape is taken as such either way.
  const unrar::PlaceInSet Place = unrar::placeInSet(Given, true);
  return MissingFirstVolumeText(printable::escaped(SupportFolder.Shown(Place.first)),
                                printable::escaped(SupportFolder.Shown(Given)), Place.index == 0 ? 0 : Place.index + 1);
}

int32_t TRarExtraction::ProcessData(int32_t BlockSize, int32_t Position) {
  FListener.SetEntryPosition(Position);
  FRunDone += static_cast<uint32_t>(BlockSize);
  FListener.RunBytes(FEntryName, FRunDone, FRunTotal);
  // One entry can take minutes (a disc image): the user interface answers
  // within it, a repaint and a Cancel alike. Blocks come thousands of
  // times a second, so messages are let through at most at this pace.
  const auto Now = std::chrono::steady_clock::now();
  if (Now - FLastIdle >= kIdleInterval) {
    FLastIdle = Now;
    FListener.Idle();
  }
  // The library removes the entry's file when a block is refused.
  return FRar.Stop ? kRefuseBlock : kTakeBlock;
}

void TRarExtraction::ReportExtracted(TExtractionListener& Listener, const TRARHeaderData& Entry) {
  const std::string Name = RarEntryName(Entry);
  if (Entry.UnpSize != 0) {
    const size_t Cut = Name.find_last_of("/\\");
    Listener.ShowLine("Extracting File: " + printable::escaped(Cut == std::string::npos ? Name : Name.substr(Cut + 1)));
  } else {
    Listener.ShowLine("Creating Directory...");
  }
  // The gauge counts in 32-bit steps; a larger entry shows as full early.
  Listener.SetEntryScale(static_cast<int32_t>(std::min<uint32_t>(Entry.UnpSize, INT32_MAX)));
  Listener.Idle();
}
