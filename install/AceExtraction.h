#pragma once
// An ACE archive extracted through the ACE library. The library's callbacks
// are the process's own (set once, at its initialisation) and carry no user
// pointer: they report to the one session open at the time (a run, or the
// listing before it), reached through TAceSession::Active.

#include "install/Extraction.h"
#include "install/LibrarySession.h"
#include "install/MissingFirstVolume.h"
#include "ace/unacev2.h"

#include <functional>
#include <string>

class TStream;
class TAceExtraction;

// Set by Cancel and never cleared: the library's state callback answers
// "cancel" from then on, in every later run of the program.
extern bool AceStopRequested;

// Loads the ACE library from Folder and initialises it with the callbacks
// below; the sentence to show when either fails, else empty.
std::string PrepareUnAce(const std::string& Folder);
int32_t InitUnAce();
int32_t UNACE_CALL AceInfoCallback(AceInfoRecord* Info);
int32_t UNACE_CALL AceErrorCallback(AceErrorRecord* Error);
int32_t UNACE_CALL AceRequestCallback(AceRequestRecord* Request);
int32_t UNACE_CALL AceStateCallback(AceStateRecord* State);

// The archive password as a design value holds it: a line end at its end,
// left by the text file it was set from, is not part of it. A value longer
// than kMaxArchivePasswordBytes raises EReadError.
constexpr int64_t kMaxArchivePasswordBytes = 4096;
std::string ReadArchivePassword(TStream& Stream);

// A listing in progress: the state callbacks hand over every entry and
// the other callbacks stay silent (the run that follows says what fails).
struct TAceListing {
  std::function<void(const TArchiveEntry&)> Entry;
  bool Failed = false;
  // How the archive's folder is named to the user.
  TShownFolder SupportFolder;
};

// What the callbacks of one library call work with. Opening a session makes
// it the active one until it closes; only one is open at a time (opening a
// second raises Exception). Run and UnpackedSize open their own; a caller
// that plays the library's part opens one to drive the callbacks.
class TAceSession {
public:
  // A run of Extraction, encrypted entries opened with ConfiguredPassword
  // (empty: the listener is asked).
  TAceSession(TAceExtraction& Extraction, std::string ConfiguredPassword);
  // A listing into Listing.
  explicit TAceSession(TAceListing& Listing);
  ~TAceSession();
  TAceSession(const TAceSession&) = delete;
  TAceSession& operator=(const TAceSession&) = delete;

  // The open session, or none.
  static TAceSession* Active();

private:
  // First of the fields: a second session is refused before anything else.
  TOneLibrarySession<TAceSession> OneAtATime{this};

public:
  TAceExtraction* const Extraction = nullptr;
  TAceListing* const Listing = nullptr;
  const std::string ConfiguredPassword;
  // The password handed to the library for the entry in progress (it keeps
  // its address until the entry is done); never shown or written anywhere.
  std::string Password;
  // The entry being written, for the progress of a view without gauges.
  std::string EntryName;
  // The first and the last volume the library opened (none yet: empty),
  // their numbers in the set and whether the archive is a volume set; and
  // the first volume it could not open, as the user knows it.
  std::string FirstVolume;
  uint32_t FirstVolumeNumber = 0;
  std::string LastVolume;
  uint32_t LastVolumeNumber = 0;
  bool VolumeSet = false;
  std::string UnopenedVolume;
  // The pass's first failure: its sentence and the entry it happened in
  // (escaped for showing), for the result.
  std::string FailureReason;
  std::string FailureEntry;

  // Tells a failure's sentence, kept as the pass's reason if it is the first.
  void Failed(const std::string& Sentence, const std::string& Entry, TNoticeKind Kind);
  // The entry in progress is decrypted with the password the user typed:
  // if it fails, that password is forgotten and the next entry asks again.
  bool EntryUsesTypedPassword = false;
};

class TAceExtraction : public TExtraction {
public:
  // ConfiguredPassword opens encrypted entries (empty: the listener is
  // asked); it is copied, and each run takes it as it starts.
  explicit TAceExtraction(TExtractionListener& Listener, std::string ConfiguredPassword = {});

  // The archive's path (its first volume), and the password of encrypted
  // entries from the installer's design.
  std::string ArchivePath;
  std::string ConfiguredPassword;
  // How many volumes the release has ("[Genaral] Disks"); 0 or less when
  // not known. No ACE header marks a set's last volume, so a set cut
  // between two entries reads to its end as if whole: a pass over a volume
  // set that read fewer volumes than this fails, naming the first missing.
  int32_t ReleaseVolumes = 0;

  bool List(const std::function<void(const TArchiveEntry&)>& Entry) override;
  std::string ListFailure() const override { return FListFailure; }
  // The library counts the run's total itself: Total is not needed.
  TExtractionResult Run(const std::string& TargetFolder, std::optional<uint64_t> Total) override;
  TExtractionResult Test(std::optional<uint64_t> Total) override;
  void Cancel() override;

  TExtractionListener& Listener() const { return FListener; }

private:
  friend class TAceSession;
  friend int32_t UNACE_CALL AceErrorCallback(AceErrorRecord*);
  friend int32_t UNACE_CALL AceRequestCallback(AceRequestRecord*);
  friend int32_t UNACE_CALL AceStateCallback(AceStateRecord*);
  // One pass of the library over the archive (Call), ending with Done or
  // "Aborting extraction!".
  TExtractionResult Pass(const std::function<int32_t()>& Call, const std::string& Done);
  // The first volume a pass did not read although the release has it, as
  // it is shown; empty when none is missing.
  std::string MissingVolume(const TAceSession& Session) const;
  // The archive given was a later volume of a set whose first volume is
  // missing: what the user is told (both texts empty when that is not what
  // happened).
  TMissingFirstVolume MissingFirstVolume(const TAceSession& Session) const;

  TExtractionListener& FListener;
  // A password the user typed, kept for later entries and runs until an
  // entry fails with it; never shown or written anywhere.
  std::string FTypedPassword;
  std::string FListFailure;
};
