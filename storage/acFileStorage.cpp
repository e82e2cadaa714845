#include "storage/acFileStorage.h"

#include "payload/Payload.h"
#include "platform/DesignData.h"
#include "platform/Dialogs.h"
#include "platform/FileUtils.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// DataSize as its 32-bit field holds it: a larger sum says as much as fits.
int32_t StoredDataSizeField(int64_t DataSize) {
  // Both the DataSize property and WriteStoredData go through this cap, so they store the same
  // total: 3,000,000,000 becomes 2,147,483,647.
  return static_cast<int32_t>(std::min<int64_t>(DataSize, INT32_MAX));
}

// Room asked for beyond the files' bytes: file system blocks and records.
constexpr int64_t kSpaceSlack = 1 << 20;
constexpr int64_t kSpacePerFile = 4096;

// Folders the storage creates hold files only this user should write.
constexpr unsigned kFolderMode = 0700;

// Creates the missing folders of Path's folder part; a failure is left for
// the write to notice.
void CreateFoldersOf(const std::string& Path) {
  const std::string Folder = ExtractFilePath(Path);
  if (!Folder.empty()) ForceDirectories(Folder, kFolderMode);
}

bool CanOpenForReading(const std::string& Path) {
  int Error = 0;
  const TNativeFile Fd = OpenNativeFile(Path, TNativeOpen::Read, Error);
  if (Fd == kNoNativeFile) return false;
  CloseNativeFile(Fd);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

void TExtractTo::SetSubdirectory(const std::string& Value) {
  if (Value == FSubdirectory) return;
  std::string V = NativePathDelimiters(Value);
  if (V == std::string(1, PathDelim))
    V.clear();
  else if (!V.empty() && !IsPathDelimiter(V.back()))
    V += PathDelim;
  FSubdirectory = V;
}

TAutoExtract::TAutoExtract() : FExtractTo(std::make_unique<TExtractTo>()) {
  FExtractTo->CreatePath = true;
}

// ---------------------------------------------------------------------------

bool TStoredFile::Extract(TacFileStorage* Owner, const std::string& Path, bool CreatePath) {
  bool AllowExtracting = true;
  if (Owner && Owner->OnExtract) Owner->OnExtract(Owner, Path, Size, AllowExtracting);
  if (!AllowExtracting) return true;

  if (CreatePath) CreateFoldersOf(Path);
  const int Error = Source ? WriteFileAtomically(Path, [this](TNativeFile Fd) { return CopyRangeTo(*Source, Fd); })
                           : WriteFileAtomically(Path, Data.Memory(), Size);
  const bool Result = Error == 0;
  if (Owner) Owner->SetLastExtractError(Result ? std::string() : std::string(std::strerror(Error)));
  if (Result && Owner && Owner->AutoExtract().RemoveOnTerminate) Owner->AddExtractedFile(Path);

  if (Owner && Owner->OnExtracted) Owner->OnExtracted(Owner, Path, Size, Result);
  return Result;
}

// A record is a name length, the name bytes, a size and the content, with both numbers as 32-bit
// integers. Each length is checked against what remains in the stream before memory is reserved
// for it. The fields change only after both checks have passed, so a bad length leaves the old
// record intact.
void TStoredFile::LoadFromStream(TStream& Stream) {
  const int32_t NameLength = Stream.ReadInt32();
  if (NameLength < 0 || NameLength > Stream.Remaining())
    throw EReadError("The stored files are damaged: a name runs past the end of the data.");
  std::string NewName(static_cast<size_t>(NameLength), '\0');
  Stream.ReadBuffer(NewName.data(), NameLength);
  const int32_t NewSize = Stream.ReadInt32();
  if (NewSize < 0 || NewSize > Stream.Remaining())
    throw EReadError("The stored files are damaged: the file \"" + NewName +
                     "\" runs past the end of the data.");
  Name = std::move(NewName);
  Size = NewSize;
  Data.Clear();
  Source.reset();
  TFileRange InFile;
  // Where the stream can name the content as a range of a file, only that range is kept and the
  // bytes are not copied into memory. The next record is read from the same stream, so it must
  // then stand just past this content.
  if (Stream.ReadAsRange(Size, InFile)) {
    Source = InFile;
    return;
  }
  Data.SetSize(Size);
  Stream.ReadBuffer(Data.Memory(), Size);
}

// Must write the fields in the order LoadFromStream reads them. A record loaded as a range is
// copied from its file, since Data is empty then.
void TStoredFile::SaveToStream(TStream& Stream) const {
  Stream.WriteInt32(static_cast<int32_t>(Name.size()));
  Stream.WriteBuffer(Name.data(), static_cast<int64_t>(Name.size()));
  Stream.WriteInt32(Size);
  if (Source)
    Stream.CopyFrom(*Source);
  else
    Stream.WriteBuffer(Data.Memory(), Size);
}

// Opens the file but does not read its content; that happens when the record is extracted or
// saved. Failure shows a message and returns false, and since the fields are set only after the
// open and size checks, the former record survives it.
bool TStoredFile::LoadFromFile(const std::string& Path) {
  const std::string NewName = ExtractFileName(Path);
  try {
    std::shared_ptr<TFileHandle> File = TFileHandle::Open(Path);
    const int64_t FileSize = File->Size();
    // The stored-data stream counts a file's bytes in a signed 32-bit field:
    // taking the low bits of a larger size would store a different file.
    if (FileSize > kMaxStoredSize) {
      ShowMessageBox("The file \"" + Path + "\" is " + std::to_string(FileSize) +
                         " bytes long; a stored file can hold at most " + std::to_string(kMaxStoredSize) +
                         " bytes (2 GiB less one byte), so it was not stored.",
                     "File Storage", TMsgDlgType::mtError);
      return false;
    }
    Name = NewName;
    Size = static_cast<int32_t>(FileSize);
    Data.Clear();
    // The range shares ownership of the handle, which keeps the file open for as long as the
    // record refers to it.
    Source = TFileRange{std::move(File), 0, FileSize};
    return true;
  } catch (const Exception&) {
    ShowMessageBox("This file can not be uploaded.", "File Storage", TMsgDlgType::mtError);
    return false;
  }
}

void TStoredFile::Clear() {
  Name.clear();
  Size = 0;
  Data.Clear();
  Source.reset();
}

// ---------------------------------------------------------------------------

TacFileStorage::TacFileStorage(TComponent* AOwner)
    : TacComponent(AOwner), FAutoExtract(std::make_unique<TAutoExtract>()), FFolders(&SystemFolders()) {}

TacFileStorage::~TacFileStorage() { RemoveExtractedFiles(); }

void TacFileStorage::RemoveExtractedFiles() {
  if (FAutoExtract->Enabled && FAutoExtract->RemoveOnTerminate) {
    // A file that is already gone counts as removed. Other failures are reported and the loop goes
    // on, so one stuck file does not keep the rest from being deleted.
    for (const std::string& Path : FExtractedFiles)
      if (!DeleteFile(Path) && errno != ENOENT)
        std::fprintf(stderr, "The file \"%s\" could not be removed: %s.\n", Path.c_str(), std::strerror(errno));
    FExtractedFiles.clear();
  }
  // The run folder goes last, once it is empty.
  FRunFolder.reset();
}

void TacFileStorage::DefineProperties(TFiler& Filer) {
  TacComponent::DefineProperties(Filer);
  // Set and Get are captured by value because these parameters end with the call, while the filer
  // is handed the callbacks. Bool captures its field by reference, so the settings object must
  // outlive their use.
  auto Int = [&](const char* Name, std::function<void(int32_t)> Set, std::function<int32_t()> Get) {
    Filer.DefineProperty(
        Name, [Set](const TDesignValue& V) { Set(V.AsInt32()); },
        [Get] { return TDesignValue::Int32(Get()); }, true);
  };
  auto Bool = [&](const char* Name, bool& Field) {
    Filer.DefineProperty(
        Name, [&Field](const TDesignValue& V) { Field = V.AsBoolean(); },
        [&Field] { return TDesignValue::Boolean(Field); }, true);
  };
  TAutoExtract& A = *FAutoExtract;
  TExtractTo& To = A.ExtractTo();
  Int("Count", [this](int32_t V) { SetCount(V); }, [this] { return FCount; });
  Int("DataSize", [this](int32_t V) { SetDataSize(V); }, [this] { return StoredDataSizeField(FDataSize); });
  Bool("AutoExtract.Enabled", A.Enabled);
  Bool("AutoExtract.ExtractTo.CreatePath", To.CreatePath);
  Int("AutoExtract.ExtractTo.ToplevelDir",
      [&To](int32_t V) {
        // The stored number is checked before the cast, since ResolveExtractPath switches over
        // this enum and has no default case.
        if (V < tdCurrentDir || V > tdNone) throw EReadError("Invalid value for ToplevelDir.");
        To.ToplevelDir = static_cast<TacToplevelDir>(V);
      },
      [&To] { return To.ToplevelDir; });
  Filer.DefineProperty(
      "AutoExtract.ExtractTo.Subdirectory",
      [&To](const TDesignValue& V) { To.SetSubdirectory(V.AsString()); },
      [&To] { return TDesignValue::String(To.Subdirectory()); }, true);
  Int("AutoExtract.Overwrite",
      [&A](int32_t V) {
        if (V < owIfSizeDifferent || V > owAlways) throw EReadError("Invalid value for Overwrite.");
        A.Overwrite = static_cast<TacFileStorageOverwrite>(V);
      },
      [&A] { return A.Overwrite; });
  Bool("AutoExtract.RemoveOnTerminate", A.RemoveOnTerminate);
  Filer.DefineBinaryProperty(
      "StoredData", [this](TStream& S) { ReadStoredData(S); },
      [this](TStream& S) { WriteStoredData(S); }, true);
}

// Reads the count, the total size and then the records, as WriteStoredData lays them out. The
// total is taken as stored, not added up again.
void TacFileStorage::ReadStoredData(TStream& Stream) {
  const int32_t N = Stream.ReadInt32();
  const int64_t NewDataSize = Stream.ReadInt32();
  // Read every record before taking any, so damaged data leaves nothing.
  std::vector<std::unique_ptr<TStoredFile>> Read;
  // The vector grows record by record instead of reserving N places, so a damaged, huge count
  // cannot claim memory before the data runs out.
  for (int32_t I = 0; I < N; ++I) {
    auto File = std::make_unique<TStoredFile>();
    File->LoadFromStream(Stream);
    Read.push_back(std::move(File));
  }
  FCount = N;
  FDataSize = NewDataSize;
  for (auto& File : Read) FFiles.push_back(std::move(File));
}

void TacFileStorage::WriteStoredData(TStream& Stream) const {
  Stream.WriteInt32(FCount);
  Stream.WriteInt32(StoredDataSizeField(FDataSize));
  for (int32_t I = 0; I < FCount; ++I) {
    // The loop follows FCount, which the Count property can also set. With a count of 3 and two
    // files, two records are written and the third step throws.
    if (I >= static_cast<int32_t>(FFiles.size()))
      throw EListError("List index out of bounds (" + std::to_string(I) + ").");
    FFiles[static_cast<size_t>(I)]->SaveToStream(Stream);
  }
}

// Joins base folder, subdirectory and name. With "/w" as the Windows folder, tdHelpDir, "app/" and
// "a.txt" give "/w/HELP/app/a.txt". An empty base means a path relative to the current directory,
// while nullopt means the shell folder is unknown and there is no place to write.
std::optional<std::string> TacFileStorage::ResolveExtractPath(const std::string& Name) const {
  const TExtractTo& To = FAutoExtract->ExtractTo();
  const std::string Sep(1, PathDelim);
  auto Shell = [&](const char* Value) -> std::optional<std::string> {
    const std::optional<std::string> Folder = FFolders->ShellFolder(Value);
    if (!Folder) return std::nullopt;
    return *Folder + Sep;
  };
  std::optional<std::string> Base;
  switch (To.ToplevelDir) {
    case tdCurrentDir:
    case tdNone: Base = ""; break;
    case tdWindowsDir: Base = FFolders->WindowsDir() + Sep; break;
    // No separator is added here, so the temporary folders must already end in one.
    case tdTempDir: Base = FTempFolder.empty() ? FFolders->TempPath() : FTempFolder; break;
    case tdSystemDir: Base = FFolders->SystemDir() + Sep; break;
    case tdMediaDir: Base = FFolders->WindowsDir() + Sep + "MEDIA" + Sep; break;
    case tdCursorsDir: Base = FFolders->WindowsDir() + Sep + "CURSORS" + Sep; break;
    case tdHelpDir: Base = FFolders->WindowsDir() + Sep + "HELP" + Sep; break;
    case tdSamplesDir: Base = FFolders->WindowsDir() + Sep + "SAMPLES" + Sep; break;
    case tdDesktop: Base = Shell("Desktop"); break;
    case tdProgramFiles: Base = FFolders->ProgramFilesDir() + Sep; break;
    case tdMyDocuments: Base = Shell("Personal"); break;
    case tdMyPictures: Base = Shell("My Pictures"); break;
    case tdAppData: Base = Shell("AppData"); break;
  }
  if (!Base) return std::nullopt;
  return *Base + To.Subdirectory() + Name;
}

std::string TacFileStorage::ExtractFolder() const {
  if (FPayloadCheck && !FPayloadCheck->Verified()) return std::string();
  if (FAutoExtract->ExtractTo().PrivateRunFolder) return FRunFolder ? FRunFolder->AccessPath() : std::string();
  return ResolveExtractPath("").value_or(std::string());
}

std::string TacFileStorage::ExtractFolderName() const {
  if (FRunFolder) return FRunFolder->Path();
  return ExtractFolder();
}

std::optional<std::string> TacFileStorage::TargetPath(const std::string& Name) const {
  // Once a run folder exists it takes the place of the configured path; subdirectory and base were
  // already used to create it.
  if (FRunFolder) return FRunFolder->AccessPath() + Name;
  return ResolveExtractPath(Name);
}

// Checks the whole list before Loaded creates a folder or writes a file, so one bad name stops the
// extraction with nothing done. The NUL test matters because system calls end a path at the first
// NUL and would use a shorter name than the one checked.
void TacFileStorage::CheckStoredNames() const {
  // A name is joined to a folder: anything but one plain component could
  // write (and at the end delete) a file elsewhere.
  for (const auto& File : FFiles) {
    const std::string& Name = File->Name;
    if (Name.empty() || Name == "." || Name == ".." || Name.find(PathDelim) != std::string::npos ||
        Name.find('\0') != std::string::npos)
      throw EPayloadError("The installer's stored files are damaged: \"" + Name +
                          "\" is not a plain file name. Download the installer again; nothing has been written.");
  }
}

std::string TacFileStorage::ChooseTempFolder() const {
  int64_t Needed = kSpaceSlack;
  for (const auto& File : FFiles) Needed += File->Size + kSpacePerFile;
  // A folder of ours there that someone else made or can change (another
  // user's /tmp/Installer) rules the candidate out as a full one does.
  return ChooseTempFolderWithRoom(*FFolders, Needed, "its files", [this](const std::string& Candidate) {
    const std::string Why = CheckSharedFolder(Candidate);
    if (!Why.empty())
      std::fprintf(stderr, "The installer passes over the temporary folder \"%s\": %s\n", Candidate.c_str(),
                   Why.c_str());
    return Why;
  });
}

std::string TacFileStorage::CheckSharedFolder(const std::string& TempFolder) const {
  const std::string Folder = TempFolder + FAutoExtract->ExtractTo().Subdirectory();
  // The folder is created before the check so that there is something to examine. The result of
  // the creation is not used; the check that follows decides. A candidate passed over may keep the
  // new folder.
  if (FAutoExtract->ExtractTo().CreatePath) ForceDirectories(Folder, kFolderMode);
  return CheckPrivateFolder(Folder);
}

void TacFileStorage::CheckTargetFolder() const {
  // The temporary folder is shared with every user of the machine: files we
  // write there and load again must sit in a folder nobody else controls.
  if (FAutoExtract->ExtractTo().ToplevelDir != tdTempDir) return;
  // Resolves through FTempFolder if Loaded has chosen one, so the folder checked is the one used
  // for writing.
  const std::optional<std::string> Folder = ResolveExtractPath("");
  if (!Folder) return;
  if (FAutoExtract->ExtractTo().CreatePath) ForceDirectories(*Folder, kFolderMode);
  const std::string Why = CheckPrivateFolder(*Folder);
  if (!Why.empty()) throw EFolderError(Why);
}

bool TacFileStorage::ShouldExtract(const std::string& Path, const TStoredFile& File) const {
  switch (FAutoExtract->Overwrite) {
    case owAlways: return true;
    // An existing file that cannot be read does not count as present, so writing it is attempted.
    case owNever: return !CanOpenForReading(Path);
    case owIfSizeDifferent:
      if (!FileExists(Path) || !CanOpenForReading(Path)) return true;
      // Only sizes are compared, so a file with equal size but other content stays. An unknown
      // size becomes -1, which no loaded record has, and leads to extraction.
      return static_cast<int32_t>(static_cast<uint32_t>(FileSizeOf(Path).value_or(-1))) != File.Size;
  }
  return true;
}

void TacFileStorage::Loaded() {
  TacComponent::Loaded();
  // The CRC of each stored file is taken as it is copied out; the rest of
  // the block is read here. A damaged block throws, and what was written
  // is removed with the storage.
  if (FAutoExtract->Enabled) WriteStoredFiles();
  if (FPayloadCheck) FPayloadCheck->Verify();
}

void TacFileStorage::WriteStoredFiles() {
  CheckStoredNames();
  if (FAutoExtract->ExtractTo().PrivateRunFolder && FAutoExtract->ExtractTo().ToplevelDir == tdTempDir)
    FTempFolder = ChooseTempFolder();
  CheckTargetFolder();
  if (FAutoExtract->ExtractTo().PrivateRunFolder && !FRunFolder) {
    const std::optional<std::string> Base = ResolveExtractPath("");
    if (!Base) throw EFolderError("The folder for the installer's files cannot be worked out.");
    if (FAutoExtract->ExtractTo().CreatePath && !Base->empty()) ForceDirectories(*Base, kFolderMode);
    FRunFolder = TPrivateFolder::CreateBelow(Base->empty() ? "." : *Base);
  }
  for (const auto& File : FFiles) {
    const std::optional<std::string> Path = TargetPath(File->Name);
    if (!Path) continue;  // no folder to put it in: leave this record alone
    if (ShouldExtract(*Path, *File)) File->Extract(this, *Path, FAutoExtract->ExtractTo().CreatePath);
  }
}

// Returns the first exact match or null. The storage keeps ownership, and the pointer stays valid
// while records are added, but not once this one is replaced or removed.
TStoredFile* TacFileStorage::Find(const std::string& Name) const {
  for (const auto& File : FFiles)
    if (File->Name == Name) return File.get();
  return nullptr;
}

void TacFileStorage::Add(std::unique_ptr<TStoredFile> File) {
  // The size is read before the move, which leaves File null. Names are not checked for
  // duplicates; Find, Replace and Remove act on the first match.
  FDataSize += File->Size;
  FFiles.push_back(std::move(File));
  FCount = static_cast<int32_t>(FFiles.size());
}

void TacFileStorage::Replace(const std::string& Name, std::unique_ptr<TStoredFile> File) {
  for (auto& Slot : FFiles)
    if (Slot->Name == Name) {
      // Adjusts the total by the difference while the old record still exists: 100 bytes replaced
      // by 250 add 150. The slot keeps its position but takes the new record's own name, which may
      // differ from Name.
      FDataSize += File->Size - Slot->Size;
      Slot = std::move(File);
      return;
    }
  Add(std::move(File));
}

bool TacFileStorage::Remove(const std::string& Name) {
  auto It = std::find_if(FFiles.begin(), FFiles.end(), [&](const auto& F) { return F->Name == Name; });
  if (It == FFiles.end()) return false;
  // Must come before the erase, which destroys the record and its size.
  FDataSize -= (*It)->Size;
  FFiles.erase(It);
  FCount = static_cast<int32_t>(FFiles.size());
  return true;
}
