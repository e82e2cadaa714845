#pragma once
// A component that carries whole files inside a window's design data,
// writes them into a folder once the design has been loaded, and deletes
// what it wrote when it is destroyed.
//
// The stored-data stream (all integers 32-bit signed little-endian, no
// padding): N, DataSize, then N records of L, L name bytes, S, S data bytes.
// A file therefore holds less than 2 GiB; the whole stream may hold more,
// and DataSize then says 2^31 - 1 (it is never used to find anything).

#include "platform/Classes.h"
#include "platform/PrivateFolder.h"
#include "platform/SysFolders.h"
#include "storage/acClasses.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TPayloadCheck;
#include <vector>

class TacFileStorage;

// The stored-data stream counts a file's bytes in a signed 32-bit field.
constexpr int64_t kMaxStoredSize = INT32_MAX;

enum TacToplevelDir : uint8_t {
  tdCurrentDir, tdWindowsDir, tdTempDir, tdSystemDir, tdMediaDir, tdCursorsDir, tdHelpDir,
  tdSamplesDir, tdDesktop, tdProgramFiles, tdMyDocuments, tdMyPictures, tdAppData, tdNone
};

enum TacFileStorageOverwrite : uint8_t { owIfSizeDifferent, owNever, owAlways };

using TOnExtractEvent = std::function<void(TComponent* Sender, const std::string& FileName,
                                           int32_t FileSize, bool& AllowExtracting)>;
using TOnExtractedEvent = std::function<void(TComponent* Sender, const std::string& FileName,
                                             int32_t FileSize, bool Successfully)>;

class TExtractTo {
public:
  bool CreatePath = false;
  TacToplevelDir ToplevelDir = tdCurrentDir;
  // Writes into a fresh folder of this run's own below the resolved folder,
  // held open while the storage lives, so that two programs started from
  // the same storage never share (or delete) each other's files, and
  // nothing found there from before is ever used. Below the temporary
  // folder, the first temporary folder with room for every file is taken.
  // Not part of the design data: only code chooses it.
  bool PrivateRunFolder = false;

  const std::string& Subdirectory() const { return FSubdirectory; }
  // Keeps the folder form: "Installer" becomes "Installer/", "/" becomes "".
  void SetSubdirectory(const std::string& Value);

private:
  std::string FSubdirectory;
};

class TAutoExtract {
public:
  TAutoExtract();

  bool Enabled = false;
  TExtractTo& ExtractTo() { return *FExtractTo; }
  const TExtractTo& ExtractTo() const { return *FExtractTo; }
  TacFileStorageOverwrite Overwrite = owIfSizeDifferent;
  bool RemoveOnTerminate = false;

private:
  std::unique_ptr<TExtractTo> FExtractTo;
};

class TStoredFile {
public:
  virtual ~TStoredFile() = default;

  std::string Name;
  int32_t Size = 0;
  // The bytes: in memory, or, when Source is set, left where they lie in a
  // file (the installer's own), so that a large release is never held in
  // memory.
  TMemoryStream Data;
  std::optional<TFileRange> Source;

  // Writes the record to Path; Owner (may be null) gets the events and
  // remembers the path for removal. True when the file was written, or when
  // the OnExtract handler declined it.
  virtual bool Extract(TacFileStorage* Owner, const std::string& Path, bool CreatePath);
  // Reads one record; from a file stream the bytes stay in the file. A
  // length that runs past the end of Stream is damaged data (EReadError)
  // and leaves the record unchanged.
  virtual void LoadFromStream(TStream& Stream);
  virtual void SaveToStream(TStream& Stream) const;
  // Replaces the content with the file at Path (kept open, not read);
  // tells the user and returns false when it cannot be opened or is too
  // large to store.
  virtual bool LoadFromFile(const std::string& Path);
  virtual void Clear();
};

class TacFileStorage : public TacComponent {
public:
  explicit TacFileStorage(TComponent* AOwner);
  ~TacFileStorage() override;

  TAutoExtract& AutoExtract() { return *FAutoExtract; }
  const std::vector<std::unique_ptr<TStoredFile>>& Files() const { return FFiles; }
  const std::vector<std::string>& ExtractedFiles() const { return FExtractedFiles; }
  void AddExtractedFile(const std::string& Path) { FExtractedFiles.push_back(Path); }
  // Removes what was written (when RemoveOnTerminate asks for it), then the
  // run folder; the destructor does this, and an abrupt end of the process
  // can do it early. A second call finds nothing left to do.
  void RemoveExtractedFiles();
  // Why the last write of a stored file failed, as a phrase ("No space left
  // on device"); empty after a success.
  const std::string& LastExtractError() const { return FLastExtractError; }
  void SetLastExtractError(const std::string& Why) { FLastExtractError = Why; }

  TOnExtractEvent OnExtract;
  TOnExtractedEvent OnExtracted;

  int32_t Count() const { return FCount; }
  int64_t DataSize() const { return FDataSize; }
  // Count and DataSize follow the records; assigned values are ignored.
  void SetCount(int32_t) {}
  void SetDataSize(int32_t) {}

  void DefineProperties(TFiler& Filer) override;
  void Loaded() override;
  virtual void ReadStoredData(TStream& Stream);
  virtual void WriteStoredData(TStream& Stream) const;

  // The full target path of a stored name, or none when its base folder
  // cannot be worked out.
  std::optional<std::string> ResolveExtractPath(const std::string& Name) const;
  // Where the stored files are written, ending in '/': with a private run
  // folder, the path that reaches it through its open handle (append a
  // stored name to open, read or load that file); otherwise the resolved
  // folder. Empty before Loaded when a run folder is asked for.
  std::string ExtractFolder() const;
  // The folder's own name in the file system, for messages.
  std::string ExtractFolderName() const;
  void SetFolderProvider(const TFolderProvider* Provider) { FFolders = Provider; }
  // The check of the block the stored files are ranges of, when its verdict
  // is still out: the step that writes them (Loaded) ends with it, and
  // until the block is found whole the storage hands out no folder, so
  // nothing of it can be used unchecked.
  void SetPayloadCheck(TPayloadCheck& Check) { FPayloadCheck = &Check; }

  // Editing, for the tools that pack an installer.
  TStoredFile* Find(const std::string& Name) const;
  void Add(std::unique_ptr<TStoredFile> File);
  void Replace(const std::string& Name, std::unique_ptr<TStoredFile> File);
  bool Remove(const std::string& Name);

private:
  void WriteStoredFiles();
  bool ShouldExtract(const std::string& Path, const TStoredFile& File) const;
  void CheckStoredNames() const;
  // The first temporary folder with room for the files whose folder of
  // ours (Subdirectory) is private; one that is not is passed over, with a
  // line on stderr saying why.
  std::string ChooseTempFolder() const;
  // Makes the folder of ours below TempFolder (when CreatePath); empty when
  // it is private, else the sentence saying why it cannot be trusted.
  std::string CheckSharedFolder(const std::string& TempFolder) const;
  void CheckTargetFolder() const;
  std::optional<std::string> TargetPath(const std::string& Name) const;

  std::unique_ptr<TAutoExtract> FAutoExtract;
  std::vector<std::unique_ptr<TStoredFile>> FFiles;
  std::vector<std::string> FExtractedFiles;
  std::string FLastExtractError;
  std::unique_ptr<TPrivateFolder> FRunFolder;
  // The temporary folder chosen for a run folder (empty: the provider's).
  std::string FTempFolder;
  int32_t FCount = 0;
  int64_t FDataSize = 0;
  const TFolderProvider* FFolders;
  TPayloadCheck* FPayloadCheck = nullptr;
};
