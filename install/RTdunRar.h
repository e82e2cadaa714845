#pragma once
// TdRar: extracts a RAR archive (single or in volumes) through the RAR
// library loaded at run time from a folder, reporting progress, volume
// changes and every outcome, the normal end included, through events.

#include "platform/Classes.h"
#include "platform/Component.h"
#include "rar/unrar.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

using TRARHeaderData = RARHeaderData;

// The archive comment as the library delivers it: size, then text.
struct TComment {
  uint32_t CmtSize = 0;
  char CmtBuf[65536] = {};
};

using TErrorProc = std::function<void(TComponent* Sender, int32_t Error)>;
using TFileBeingExtracted = std::function<void(TComponent* Sender, TRARHeaderData eFile)>;
using TFileExtracted = std::function<void(TComponent* Sender, TRARHeaderData eFile, bool Result)>;
using TProcessDataProcN =
    std::function<int32_t(TComponent* Sender, unsigned char* Addr, int32_t BlockSize, int32_t Position)>;
using TChangeVolProcN = std::function<int32_t(TComponent* Sender, char* ArcName, int32_t Mode)>;
using TReqPassword = std::function<void(TComponent* Sender, TRARHeaderData eFile, std::string& Password)>;
using TCommentProc = std::function<void(TComponent* Sender, const TComment& Comment)>;

// Result of a run the component itself refused or ended.
constexpr int32_t kRarStopped = 255;
constexpr int32_t kRarLibraryNotLoaded = -101;
constexpr int32_t kRarOpenFailed = 101;
// A code the error-text table knows beyond the library's own: an end of
// the archive as older library versions reported it.
constexpr int32_t kRarEndOfArchive = 100;

// An entry's name (its path inside the archive) from its header, and
// whether the entry is a folder.
std::string RarEntryName(const TRARHeaderData& Header);
bool IsRarFolder(const TRARHeaderData& Header);

class TRarSession;

class TdRar : public TComponent {
public:
  explicit TdRar(TComponent* AOwner);

  std::string Archivefilename;
  std::string TargetDirectory;
  std::string Path2UnrarDll;
  std::string NameofUnrarDll = "unrar.dll";
  // Asks the run to stop: at the next header read, or within the entry in
  // progress when the data handler refuses a block while it is set (the
  // library then removes the entry's file). Either way the run ends with
  // kRarStopped, fires no event for it, and clears the request.
  bool Stop = false;
  bool ErrorOnDirExists = false;
  // Extract decodes and checks every entry without writing it.
  bool TestOnly = false;

  TErrorProc OnError;
  TFileBeingExtracted OnExtracting;
  TFileExtracted OnExtract;
  TProcessDataProcN OnProcessData;
  TChangeVolProcN OnVolumeChange;
  TReqPassword OnReqPassword;
  TCommentProc OnComment;

  // Entry names to extract (case-insensitive); empty means every entry.
  const TStringList& FilesToProcess() const { return FFilesToProcess; }
  void SetFilesToProcess(const TStringList& Value) { FFilesToProcess.Assign(Value); }

  // One run; see the result codes in GetErrorText. Only one run can go on
  // in a process at a time: a call made while one is running raises
  // Exception and changes nothing.
  int32_t Extract();
  // Reads every entry's header, extracting nothing and firing no event;
  // Entry gets each header. 0 when the whole archive was read, else the code
  // that ended the walk. Not while a run is going (raises Exception).
  int32_t List(const std::function<void(const TRARHeaderData& Header)>& Entry);
  static void GetErrorText(int32_t Code, std::string& Text);
  static std::string ErrorText(int32_t Code);

  int32_t RunningPosition() const { return FRunningPosition; }
  // Why the library could not be loaded for the last run or listing, in
  // the loader's words; empty when it was loaded.
  const std::string& LibraryError() const { return FLibraryError; }

private:
  friend struct TRarCallbacks;
  friend class TRarSession;
  int32_t Run(TRarSession& Session);

  // An error raised by a handler the library called back into; it is
  // raised again once the library call has returned.
  std::exception_ptr FPendingError;
  void RethrowPendingError();
  TStringList FFilesToProcess;
  int32_t FRunningPosition = 0;
  std::string FLibraryError;
};
