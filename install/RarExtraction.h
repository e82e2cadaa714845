#pragma once
// A RAR archive extracted through the RAR component: the component's
// events become the listener's reports.

#include "install/Extraction.h"
#include "install/MissingFirstVolume.h"
#include "install/RTdunRar.h"

#include <chrono>
#include <functional>

class TRarExtraction : public TExtraction {
public:
  // Takes over Rar's events. VolumeCount gives the total gauge's scale at
  // the start of each run (the number of volumes).
  TRarExtraction(TdRar& Rar, TExtractionListener& Listener, std::function<int32_t()> VolumeCount);

  bool List(const std::function<void(const TArchiveEntry&)>& Entry) override;
  std::string ListFailure() const override { return FListFailure; }
  TExtractionResult Run(const std::string& TargetFolder, std::optional<uint64_t> Total) override;
  TExtractionResult Test(std::optional<uint64_t> Total) override;
  // The run stops at the next data block, and the entry in progress is
  // removed (or at the next entry, between two); asked between runs, the
  // next run ends at its first entry and clears the request.
  void Cancel() override;

  // What the window shows after an entry was extracted: the entry's last
  // name component on the line (or that a folder is being created), and
  // the entry's size as the current gauge's scale.
  static void ReportExtracted(TExtractionListener& Listener, const TRARHeaderData& Entry);

private:
  void Error(int32_t Code);
  // What the user is told for a code the component reported.
  std::string Sentence(int32_t Code) const;
  int32_t ProcessData(int32_t BlockSize, int32_t Position);
  // The library refused to open an archive that is there as a file: it is
  // a later volume of a set whose first volume is not beside it. What the
  // user is told of that; empty texts when the archive is not there.
  TMissingFirstVolume MissingFirstVolume() const;

  TdRar& FRar;
  TExtractionListener& FListener;
  std::function<int32_t()> FVolumeCount;
  // The last code the component reported in this run; none when the run
  // was stopped without one.
  std::optional<int32_t> FLastCode;
  // The entry in progress (or the last one), escaped for showing.
  std::string FEntryName;
  // The volume being read, for a failure's sentence, and the one before it
  // when the entry began there: a volume cut short fails only once the
  // next one is read.
  std::string FVolume;
  std::string FPreviousVolume;
  bool FEntrySpansVolumes = false;
  uint64_t FRunDone = 0;
  // When messages were last let through during an entry's data.
  std::chrono::steady_clock::time_point FLastIdle;
  // What the run's bytes are a part of, for a view without gauges (0: not
  // known).
  uint64_t FRunTotal = 0;
  std::string FListFailure;
};
