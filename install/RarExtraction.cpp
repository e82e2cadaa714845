#include "install/RarExtraction.h"

#include "platform/FileUtils.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

std::string EntryName(const TRARHeaderData& Header) {
  return std::string(Header.FileName, strnlen(Header.FileName, sizeof Header.FileName));
}

bool IsFolder(const TRARHeaderData& Header) { return (Header.Flags & RAR_HDR_DIRECTORY) == RAR_HDR_DIRECTORY; }

}  // namespace

TRarExtraction::TRarExtraction(TdRar& Rar, TExtractionListener& Listener, std::function<int32_t()> VolumeCount)
    : FRar(Rar), FListener(Listener), FVolumeCount(std::move(VolumeCount)) {
  FRar.OnError = [this](TComponent*, int32_t Code) { Error(Code); };
  FRar.OnExtracting = [this](TComponent*, TRARHeaderData Header) {
    FEntryName = EntryName(Header);
    FEntrySpansVolumes = false;
  };
  FRar.OnExtract = [this](TComponent*, TRARHeaderData Header, bool Result) {
    ReportExtracted(FListener, Header);
    if (Result && !IsFolder(Header)) FListener.EntryWritten();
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

std::optional<uint64_t> TRarExtraction::UnpackedSize() {
  uint64_t Total = 0;
  // The header carries the low 32 bits of a size.
  const int32_t Code = FRar.List([&](const TRARHeaderData& Header) {
    if (!IsFolder(Header)) Total += Header.UnpSize;
  });
  if (Code != 0) return std::nullopt;
  FRunTotal = Total;
  return Total;
}

bool TRarExtraction::ListEntries(const TListedEntryEvent& Entry) {
  return FRar.List([&](const TRARHeaderData& Header) { Entry({EntryName(Header), IsFolder(Header)}); }) == 0;
}

TExtractionResult TRarExtraction::Run(const std::string& TargetFolder) {
  FLastCode.reset();
  FEntryName.clear();
  FVolume = FRar.Archivefilename;
  FPreviousVolume.clear();
  FEntrySpansVolumes = false;
  FRunDone = 0;
  FRar.TargetDirectory = TargetFolder;
  FListener.SetRunScale(FVolumeCount());
  FRar.Extract();
  if (!FLastCode) return {TExtractionOutcome::Cancelled, ""};
  const std::string Text = TdRar::ErrorText(*FLastCode);
  switch (*FLastCode) {
    case RAR_END_ARCHIVE:
    case kRarEndOfArchive:
      return {TExtractionOutcome::Done, Text};
    case RAR_CANCELLED:
      return {TExtractionOutcome::Cancelled, Text};
    default:
      return {TExtractionOutcome::Failed, Text};
  }
}

void TRarExtraction::Cancel() { FRar.Stop = true; }

void TRarExtraction::Error(int32_t Code) {
  FLastCode = Code;
  const bool Failure = Code != RAR_END_ARCHIVE && Code != kRarEndOfArchive && Code != RAR_CANCELLED;
  // Volumes lie in the support folder: their names are what a user knows.
  std::string Volume = Quoted(ExtractFileName(FVolume));
  if (FEntrySpansVolumes && !FPreviousVolume.empty()) Volume += ", after " + Quoted(ExtractFileName(FPreviousVolume));
  if (Failure)
    FListener.TellFailure(TdRar::ErrorText(Code), TNoticeKind::Plain, Volume, FEntryName);
  else
    FListener.Tell(TdRar::ErrorText(Code), TNoticeKind::Plain);
}

int32_t TRarExtraction::ProcessData(int32_t BlockSize, int32_t Position) {
  FListener.SetEntryPosition(Position);
  FRunDone += static_cast<uint32_t>(BlockSize);
  FListener.RunBytes(FEntryName, FRunDone, FRunTotal);
  return 1;
}

void TRarExtraction::ReportExtracted(TExtractionListener& Listener, const TRARHeaderData& Entry) {
  const std::string Name = EntryName(Entry);
  if (Entry.UnpSize != 0) {
    const size_t Cut = Name.find_last_of("/\\");
    Listener.ShowLine("Extracting File: " + (Cut == std::string::npos ? Name : Name.substr(Cut + 1)));
  } else {
    Listener.ShowLine("Creating Directory...");
  }
  // The gauge counts in 32-bit steps; a larger entry shows as full early.
  Listener.SetEntryScale(static_cast<int32_t>(std::min<uint32_t>(Entry.UnpSize, INT32_MAX)));
  Listener.Idle();
}
