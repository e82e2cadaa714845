#pragma once
// An ACE archive extracted through the ACE library. The library's callbacks
// are the process's own (set once, at its initialisation): they report to
// the listener of the ACE extraction made last.

#include "install/Extraction.h"
#include "libs/ace/unacev2.h"

#include <string>

class TStream;

// Set by Cancel and never cleared: the library's state callback answers
// "cancel" from then on, in every later run of the program.
extern bool AceStopRequested;

// Loads the ACE library from Folder and initialises it with the callbacks
// below; the sentence to show when either fails, else empty.
std::string PrepareUnAce(const std::string& Folder);
int32_t InitUnAce();
int32_t AceInfoCallback(AceInfoRecord* Info);
int32_t AceErrorCallback(AceErrorRecord* Error);
int32_t AceRequestCallback(AceRequestRecord* Request);
int32_t AceStateCallback(AceStateRecord* State);

// The archive password as a design value holds it: a line end at its end,
// left by the text file it was set from, is not part of it. A value longer
// than kMaxArchivePasswordBytes raises EReadError.
constexpr int64_t kMaxArchivePasswordBytes = 4096;
std::string ReadArchivePassword(TStream& Stream);

class TAceExtraction : public TExtraction {
public:
  // ConfiguredPassword is read whenever an encrypted entry is met (empty:
  // the listener is asked for one).
  TAceExtraction(TExtractionListener& Listener, const std::string& ConfiguredPassword);
  ~TAceExtraction() override;

  // The archive's path (its first volume).
  std::string ArchivePath;

  std::optional<uint64_t> UnpackedSize() override;
  bool ListEntries(const TListedEntryEvent& Entry) override;
  TExtractionResult Run(const std::string& TargetFolder) override;
  void Cancel() override;

  TExtractionListener& Listener() const { return FListener; }
  const std::string& ConfiguredPassword() const { return FConfiguredPassword; }

private:
  TExtractionListener& FListener;
  const std::string& FConfiguredPassword;
};
