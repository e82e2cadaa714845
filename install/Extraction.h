#pragma once
// One shape for extracting the release archive, whatever its format: the
// installation window and the unattended run drive a RAR or an ACE archive
// through the same calls, and each shows the run in its own way (a line and
// two gauges, or one line on stderr).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ShownFolder.h"

// How a sentence of the run is to be shown: as the plain box, an error
// box, an information box, or the standard error box of a failure that no
// message of the format's own describes.
enum class TNoticeKind { Plain, Error, Information, Fault };

enum class TExtractionOutcome { Done, Failed, Cancelled };

// Sizes from headers are the archive's word: their sum stops at the
// largest value instead of wrapping to a small one.
inline uint64_t AddEntrySize(uint64_t Sum, uint64_t Size) { return Size > UINT64_MAX - Sum ? UINT64_MAX : Sum + Size; }

// One entry as the archive's headers give it (its name as stored: what is
// shown of it goes through printable::escaped).
struct TArchiveEntry {
  std::string Name;
  uint64_t Size = 0;
  bool Folder = false;
};

struct TExtractionResult {
  TExtractionOutcome Outcome = TExtractionOutcome::Failed;
  // The last sentence the run said (the end, or the failure); empty when a
  // stop request ended it without a word.
  std::string Text;
  // Of a run that failed: why, as a phrase of the format's own words
  // ("CRC error, data damaged"), and the entry it failed at (escaped for
  // showing; empty when the run failed before an entry or between two).
  std::string Reason;
  std::string Entry;
};

// What a run reports while it goes, and the questions it asks. The gauge
// calls carry the values the window's gauges show (entry bytes; volumes for
// RAR, KiB for ACE); RunBytes carries what a view without gauges needs.
class TExtractionListener {
public:
  virtual ~TExtractionListener() = default;

  // The line naming the entry or archive being handled, and the gauges; a
  // view without them leaves these alone.
  virtual void ShowLine(const std::string&) {}
  virtual void SetEntryScale(int32_t /*Max*/) {}
  virtual void SetEntryPosition(int32_t /*Position*/) {}
  virtual void SetRunScale(int32_t /*Max*/) {}
  virtual void SetRunPosition(int32_t /*Position*/) {}
  virtual void AdvanceRun() {}
  // Bytes written in this run so far, of Total (0 when not known), while
  // the entry Entry (its name as stored, escaped for showing) is being
  // written.
  virtual void RunBytes(const std::string& /*Entry*/, uint64_t /*Done*/, uint64_t /*Total*/) {}
  // Lets the user interface repaint and take a Cancel.
  virtual void Idle() {}
  virtual void Tell(const std::string& Text, TNoticeKind Kind) = 0;
  // A failure's sentence, with where the run was when it failed: the volume
  // being read, as a phrase naming it ("\"name.part3.rar\""), and the entry
  // being written (each empty when not known). A view that shows the
  // format's own texts tells Text alone.
  virtual void TellFailure(const std::string& Text, TNoticeKind Kind, const std::string& /*Volume*/,
                           const std::string& /*Entry*/) {
    Tell(Text, Kind);
  }
  // The format's library could not be loaded: Text is the format's own
  // sentence, Reason the loader's (naming the file as the user knows it).
  // A view that shows the format's own texts tells Text alone, and says
  // Reason where a user can still find it.
  virtual void TellLoadFailure(const std::string& Text, TNoticeKind Kind, const std::string& /*Reason*/) {
    Tell(Text, Kind);
  }
  // The file entry Entry (its name as RunBytes gives it) was written
  // whole: its data checked and the file in place under its name.
  virtual void EntryWritten(const std::string& /*Entry*/) {}
  // A yes/no question; true for yes.
  virtual bool Confirm(const std::string& Question) = 0;
  // Asks for a password; false when none is given.
  virtual bool AskPassword(const std::string& Prompt, std::string& Password) = 0;
};

class TExtraction {
public:
  virtual ~TExtraction() = default;

  // Every entry, read from the headers without extracting anything; false
  // when the archive cannot be listed to its end.
  virtual bool List(const std::function<void(const TArchiveEntry&)>& Entry) = 0;
  // Why the last List ended early, as a phrase ("its first volume ... is
  // missing"); empty when the format cannot tell.
  virtual std::string ListFailure() const { return ""; }
  // Extracts every entry into TargetFolder, reporting to the listener the
  // extraction was made with. Total is the sum of the entries' unpacked
  // sizes when a listing before the run found it (RunBytes reports against
  // it); none, and a format whose library counts no total lists the
  // archive first itself.
  virtual TExtractionResult Run(const std::string& TargetFolder, std::optional<uint64_t> Total) = 0;
  // Decodes and checks every entry as a run does, writing nothing; the
  // listener hears of the progress and of every failure as in a run.
  virtual TExtractionResult Test(std::optional<uint64_t> Total) = 0;
  // Asks a run to stop, as Cancel does; asked between runs, it holds for
  // the next one as the format's own rules say.
  virtual void Cancel() = 0;

  // Where the archive's folder is opened and how it is named in every
  // sentence of the run.
  TShownFolder SupportFolder;
};
