// installer-files: lists, extracts and edits the files an installer carries,
// packs a new installer from a bare program, and packs a release checked
// against its installer.ini, so a release can be made without a compiler.

#include "tools/OldInstaller.h"
#include "platform/Classes.h"
#include "platform/DesignData.h"
#include "platform/FileUtils.h"
#include "payload/Payload.h"
#include "platform/SysFolders.h"
#include "platform/SysUtils.h"
#include "storage/acFileStorage.h"
#include "tools/IniEdit.h"
#include "tools/OutputFile.h"
#include "tools/ReleaseBuild.h"
#include "tools/ReleaseChecks.h"
#include "tools/ReleaseFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <unistd.h>
#include <sys/stat.h>
#include <vector>

namespace {

const char kStorageName[] = "FileStorage";
const char kStoredData[] = "StoredData";
// The button face every skinned window takes its buttons from.
const char kButtonComponent[] = "btnInstall";
const char kButtonProperty[] = "Bitmap";

const char kUsage[] =
    "usage:\n"
    "  installer-files list INSTALLER\n"
    "  installer-files extract INSTALLER DIR [NAME...]\n"
    "  installer-files add INSTALLER FILE... -o NEW_INSTALLER\n"
    "  installer-files replace INSTALLER FILE... -o NEW_INSTALLER\n"
    "  installer-files remove INSTALLER NAME... -o NEW_INSTALLER\n"
    "  installer-files create STUB FILE... -o NEW_INSTALLER\n"
    "  installer-files set INSTALLER COMPONENT PROPERTY FILE -o NEW_INSTALLER\n"
    "  installer-files pack BASE --ini INI [--nfo NFO] [--skin JPEG] [--button BMP] [--module MODULE]\n"
    "                       VOLUME... -o NEW_INSTALLER\n"
    "  installer-files build BASE FOLDER --name NAME [--type rar|ace] [--volumes N | --volume-size SIZE]\n"
    "                        [--nfo NFO] [--skin JPEG] [--button BMP] [--module MODULE] -o NEW_INSTALLER\n"
    "\n"
    "build makes a release from FOLDER in one step: it writes the archive's volumes\n"
    "(rar: RAR, files stored, NAME.rar or NAME.part1.rar ...; ace: ACE, compressed,\n"
    "NAME.ace, NAME.c00 ...; rar is the default), sets FileName, Type and Disks\n"
    "(and NFOFile, Back, MODFile for the files given) in BASE's installer.ini, and\n"
    "packs them as pack does, with the same checks. --volumes N makes N volumes\n"
    "of equal size; --volume-size SIZE makes volumes of at most SIZE bytes, where\n"
    "SIZE is a number of bytes or ends in K, M or G (1024, 1024^2, 1024^3 bytes),\n"
    "at least 64K. Without either, the archive is one file.\n";

class EUsage : public Exception { using Exception::Exception; };

// The installer's design data with its stored files loaded for editing.
// Nothing is read whole: stored files and design values stay ranges of the
// files they come from until the new installer is written.
struct TPackage {
  TFileRange Program;
  TDesignData Design;
  TacFileStorage Storage{nullptr};

  void LoadStorage() {
    TDesignComponent* C = Design.Find(kStorageName);
    TDesignProperty* P = C ? C->Find(kStoredData) : nullptr;
    if (!P) return;
    const std::unique_ptr<TStream> Stream = P->Value.OpenStream();
    Storage.ReadStoredData(*Stream);
    if (Stream->Remaining() != 0) throw EPayloadError("The stored files are damaged: extra bytes follow them.");
  }

  // The stored files are written straight from where they lie.
  void WriteTo(TStream& Out) {
    TDesignComponent& C = Design.FindOrAdd(kStorageName);
    const TDesignValue Value = TDesignValue::Binary([this](TStream& S) { Storage.WriteStoredData(S); });
    if (TDesignProperty* P = C.Find(kStoredData))
      P->Value = Value;
    else
      C.Properties.push_back({kStoredData, Value});
    Design.Serialize(Out);
  }
};

void OpenInstaller(const std::string& Path, TPackage& P) {
  std::shared_ptr<TFileHandle> File;
  try {
    File = TFileHandle::Open(Path);
  } catch (const EStreamError& E) {
    throw Exception(E.Message());
  }
  P.Design = TDesignData::Parse(OpenPayload(File));
  P.Program = ProgramPart(File);
  P.LoadStorage();
}

TFileRange WholeFile(const std::string& Path) {
  try {
    std::shared_ptr<TFileHandle> File = TFileHandle::Open(Path);
    const int64_t Size = File->Size();
    return {std::move(File), 0, Size};
  } catch (const EStreamError& E) {
    throw Exception(E.Message());
  }
}

// Written beside Path and renamed over it once complete, so a failed or
// interrupted write leaves no half installer (and Path may be the installer
// being edited).
void WriteInstaller(const std::string& Path, TPackage& P) {
  TOutputFile Output(Path);
  try {
    TFileStream Out(Output.Handle());
    WritePayload(Out, P.Program, [&](TStream& S) { P.WriteTo(S); });
    if (::fchmod(Out.Handle(), 0755) != 0)
      throw Exception("Cannot make \"" + Path + "\" executable: " + std::strerror(errno) + ".");
    if (::fsync(Out.Handle()) != 0) throw Exception("Cannot write \"" + Path + "\": " + std::strerror(errno) + ".");
  } catch (const EStreamError& E) {
    throw Exception("Cannot write \"" + Path + "\": " + E.Message());
  }
  Output.Commit();
}

std::unique_ptr<TStoredFile> LoadFile(const std::string& Path) {
  auto File = std::make_unique<TStoredFile>();
  // LoadFromFile has already said why.
  if (!File->LoadFromFile(Path)) throw Exception("\"" + Path + "\" was not stored; nothing was written.");
  return File;
}

// A stored name becomes a file name inside the chosen folder: it must be
// one plain component.
void CheckStoredName(const std::string& Name) {
  if (Name.empty() || Name == "." || Name == ".." || Name.find(PathDelim) != std::string::npos)
    throw Exception("The stored name \"" + Name + "\" is not a plain file name; it was not extracted.");
}

// Splits "ARGS... -o OUT" into the arguments and OUT.
std::string TakeOutput(std::vector<std::string>& Args) {
  for (size_t I = 0; I < Args.size(); ++I)
    if (Args[I] == "-o") {
      if (I + 1 != Args.size() - 1) throw EUsage("-o must be followed by exactly one file name at the end.");
      std::string Out = Args[I + 1];
      Args.resize(I);
      return Out;
    }
  throw EUsage("the new installer must be named with -o NEW_INSTALLER.");
}

// An installer made with a loader still works; its program is not the
// one-file program this tool's installer-base has, and packing onto it
// keeps the old one.
void PrintOldProgram(const TFileRange& Program) {
  if (CarriesLoaderRunTime(Program.File->Fd(), Program.End()))
    std::printf("program: an older installer with a loader and its run-time; it works as it is, but to give "
                "it the one-file program, pack the release again onto a new installer-base\n");
}

int List(const std::vector<std::string>& Args) {
  if (Args.size() != 1) throw EUsage("list takes one installer.");
  TPackage P;
  OpenInstaller(Args[0], P);
  PrintOldProgram(P.Program);
  for (const auto& F : P.Storage.Files()) std::printf("%12d  %s\n", F->Size, F->Name.c_str());
  std::printf("%d files, %lld bytes of data\n", P.Storage.Count(), static_cast<long long>(P.Storage.DataSize()));
  return 0;
}

int Extract(const std::vector<std::string>& Args) {
  if (Args.size() < 2) throw EUsage("extract takes an installer and a folder.");
  TPackage P;
  OpenInstaller(Args[0], P);
  const std::string Dir = IncludeTrailingPathDelimiter(Args[1]);
  const std::vector<std::string> Wanted(Args.begin() + 2, Args.end());
  for (const std::string& Name : Wanted)
    if (!P.Storage.Find(Name)) throw Exception("The installer holds no file named \"" + Name + "\".");
  ForceDirectories(Dir);
  for (const auto& F : P.Storage.Files()) {
    if (!Wanted.empty() && std::find(Wanted.begin(), Wanted.end(), F->Name) == Wanted.end()) continue;
    CheckStoredName(F->Name);
    // The storage as owner keeps the reason of a failure; it records
    // nothing for removal.
    if (!F->Extract(&P.Storage, Dir + F->Name, false))
      throw Exception("Cannot write \"" + Dir + F->Name + "\": " + P.Storage.LastExtractError() + ".");
    std::printf("%s\n", (Dir + F->Name).c_str());
  }
  return 0;
}

int Edit(const std::string& Command, std::vector<std::string> Args) {
  const std::string Out = TakeOutput(Args);
  if (Args.size() < 2) throw EUsage(Command + " takes an installer and at least one file.");
  if (Command != "remove") TOutputFile::CheckTarget(Out, {Args.begin() + 1, Args.end()});
  else TOutputFile::CheckTarget(Out, {});
  TPackage P;
  if (Command == "create")
    P.Program = ProgramPart(WholeFile(Args[0]).File);
  else
    OpenInstaller(Args[0], P);
  for (size_t I = 1; I < Args.size(); ++I) {
    const std::string& A = Args[I];
    if (Command == "remove") {
      if (!P.Storage.Remove(A)) throw Exception("The installer holds no file named \"" + A + "\".");
      continue;
    }
    auto File = LoadFile(A);
    CheckStoredName(File->Name);
    const bool Present = P.Storage.Find(File->Name) != nullptr;
    if ((Command == "add" || Command == "create") && Present)
      throw Exception("The installer already holds a file named \"" + File->Name + "\"; use replace.");
    if (Command == "replace" && !Present)
      throw Exception("The installer holds no file named \"" + File->Name + "\"; use add.");
    if (Command == "replace") {
      const std::string Name = File->Name;
      P.Storage.Replace(Name, std::move(File));
    }
    else {
      P.Storage.Add(std::move(File));
    }
  }
  WriteInstaller(Out, P);
  return 0;
}

void SetDesignValue(TPackage& P, const std::string& Component, const std::string& Property, const std::string& Path) {
  TDesignComponent& C = P.Design.FindOrAdd(Component);
  const TDesignValue Value = TDesignValue::Binary(WholeFile(Path));
  if (TDesignProperty* Existing = C.Find(Property))
    Existing->Value = Value;
  else
    C.Properties.push_back({Property, Value});
}

// Stores FILE's bytes as a binary design value (such as the button face,
// btnInstall Bitmap, a 24-bit BMP file).
int SetValue(std::vector<std::string> Args) {
  const std::string Out = TakeOutput(Args);
  if (Args.size() != 4) throw EUsage("set takes an installer, a component, a property and a file.");
  TOutputFile::CheckTarget(Out, {Args[3]});
  TPackage P;
  OpenInstaller(Args[0], P);
  if (Args[1] == kStorageName && Args[2] == kStoredData)
    throw Exception("The stored files are edited with add, replace and remove.");
  SetDesignValue(P, Args[1], Args[2], Args[3]);
  WriteInstaller(Out, P);
  return 0;
}

// "pack BASE --ini INI [--nfo F] [--skin F] [--button F] [--module F]
// VOLUME... -o NEW".
TReleaseInput ParsePackArguments(const std::vector<std::string>& Args) {
  TReleaseInput In;
  std::optional<std::string> Ini;
  const std::pair<const char*, std::optional<std::string>*> Options[] = {
      {"--ini", &Ini}, {"--nfo", &In.Nfo}, {"--skin", &In.Skin}, {"--button", &In.Button}, {"--module", &In.Module}};
  for (size_t I = 1; I < Args.size(); ++I) {
    auto Option = std::find_if(std::begin(Options), std::end(Options),
                               [&](const auto& O) { return Args[I] == O.first; });
    if (Option == std::end(Options)) {
      if (Args[I].rfind("--", 0) == 0) throw EUsage("pack knows no option \"" + Args[I] + "\".");
      In.Volumes.push_back(Args[I]);
      continue;
    }
    if (I + 1 == Args.size()) throw EUsage(std::string(Option->first) + " must be followed by a file.");
    if (*Option->second) throw EUsage(std::string(Option->first) + " is given twice.");
    *Option->second = Args[++I];
  }
  if (!Ini) throw EUsage("pack needs the release's installer.ini, given with --ini.");
  if (In.Volumes.empty()) throw EUsage("pack needs the archive's volumes.");
  In.Ini = *Ini;
  return In;
}

// The files pack reads besides BASE (which it may replace).
std::vector<std::string> PackInputs(const TReleaseInput& In) {
  std::vector<std::string> Inputs{In.Ini};
  for (const auto* Given : {&In.Nfo, &In.Skin, &In.Button, &In.Module})
    if (*Given) Inputs.push_back(**Given);
  Inputs.insert(Inputs.end(), In.Volumes.begin(), In.Volumes.end());
  return Inputs;
}

// The size of the skin picture BASE carries under Name, read from a
// private copy (libjpeg reads files); none when it carries none or it is
// no JPEG.
std::optional<TPictureSize> CarriedSkinSize(TPackage& P, const std::string& Name) {
  // Found as the installer finds it: without regard to letter case.
  TStoredFile* Skin = nullptr;
  for (const auto& F : P.Storage.Files())
    if (!Name.empty() && SameStoredName(F->Name, Name)) Skin = F.get();
  if (!Skin) return std::nullopt;
  std::string Folder = GetTempPath() + "installer-files.XXXXXX";
  if (!::mkdtemp(Folder.data())) throw Exception("Cannot make a temporary folder: " + std::string(std::strerror(errno)) + ".");
  const std::string Copy = Folder + "/skin.jpg";
  std::optional<TPictureSize> Size;
  if (Skin->Extract(nullptr, Copy, false)) Size = SkinPictureSize(Copy);
  ::unlink(Copy.c_str());
  ::rmdir(Folder.c_str());
  return Size;
}

// The size of the button face BASE holds as a design value.
std::optional<TPictureSize> CarriedButtonSize(TPackage& P) {
  TDesignComponent* C = P.Design.Find(kButtonComponent);
  TDesignProperty* V = C ? C->Find(kButtonProperty) : nullptr;
  if (!V) return std::nullopt;
  const std::unique_ptr<TStream> Stream = V->Value.OpenStream();
  unsigned char Head[kButtonFaceHeadBytes] = {};
  const int64_t Got = Stream->Read(Head, sizeof Head);
  return ButtonFaceSize(Head, Got < 0 ? 0 : static_cast<size_t>(Got));
}

bool KeptFromBase(const std::string& Name, const TReleaseConfig& Config, const TReleaseInput& In) {
  for (const char* Library : kSupportLibraries)
    if (SameStoredName(Name, Library)) return true;
  return (!In.Skin && SameStoredName(Name, Config.Skin)) || (!In.Module && SameStoredName(Name, Config.Module));
}

// Packs a release into a copy of the installer P (BASE): its libraries
// (and its skin and music where none is given) with the release's files,
// after checking that they agree with the installer.ini given. Any other
// file BASE carries (an earlier release) is left out. On any mismatch
// nothing is written.
int PackRelease(TPackage& P, TReleaseInput In, const std::string& Out) {
  const TReleaseConfig Config = ReadReleaseConfig(In.Ini);
  if (!In.Skin) In.BaseSkinSize = CarriedSkinSize(P, Config.Skin);
  if (!In.Button) In.BaseButtonSize = CarriedButtonSize(P);

  std::vector<std::string> Carried;
  for (const auto& F : P.Storage.Files()) Carried.push_back(F->Name);
  const std::vector<std::string> Problems = CheckRelease(In, Config, Carried);
  if (!Problems.empty()) {
    for (const auto& Sentence : Problems) std::fprintf(stderr, "installer-files: %s\n", Sentence.c_str());
    std::fprintf(stderr, "installer-files: Nothing was written.\n");
    return 1;
  }
  const std::optional<TPictureSize> Skin = In.Skin ? SkinPictureSize(*In.Skin) : In.BaseSkinSize;
  for (const auto& Sentence : ReleaseWarnings(In, Skin))
    std::fprintf(stderr, "installer-files: warning: %s\n", Sentence.c_str());

  for (const auto& Name : Carried)
    if (!KeptFromBase(Name, Config, In)) P.Storage.Remove(Name);
  auto Ini = LoadFile(In.Ini);
  Ini->Name = kConfigurationName;
  P.Storage.Add(std::move(Ini));
  std::vector<std::string> Files;
  for (const auto* Given : {&In.Skin, &In.Module, &In.Nfo})
    if (*Given) Files.push_back(**Given);
  Files.insert(Files.end(), In.Volumes.begin(), In.Volumes.end());
  for (const auto& Path : Files) P.Storage.Add(LoadFile(Path));
  if (In.Button) SetDesignValue(P, kButtonComponent, kButtonProperty, *In.Button);
  WriteInstaller(Out, P);
  return 0;
}

int Pack(std::vector<std::string> Args) {
  const std::string Out = TakeOutput(Args);
  if (Args.empty()) throw EUsage("pack takes a base installer.");
  TReleaseInput In = ParsePackArguments(Args);
  TOutputFile::CheckTarget(Out, PackInputs(In));
  TPackage P;
  OpenInstaller(Args[0], P);
  return PackRelease(P, In, Out);
}

// What build is asked for, besides the files pack takes.
struct TBuildRequest {
  std::string Folder;
  std::string Name;
  TArchiveFormat Format = TArchiveFormat::Rar;
  TVolumeSplit Split;
  TReleaseInput Files;  // the NFO, skin, button face and module given
};

// An ACE volume's main header numbers it in one byte.
const size_t kMaxAceVolumes = 256;
const size_t kMaxRarVolumes = 999;
// installer.ini's reader cuts values at this length.
const size_t kMaxArchiveName = 200;
// An installer.ini larger than this is no configuration.
const std::streamoff kMaxIniSize = 1 << 20;

size_t ParseVolumeCount(const std::string& Text) {
  const std::optional<int32_t> N = TryStrToInt(Text);
  if (!N || *N < 1 || static_cast<size_t>(*N) > kMaxRarVolumes || Text.find_first_not_of("0123456789") != std::string::npos)
    throw EUsage("--volumes takes a number of volumes from 1 to " + std::to_string(kMaxRarVolumes) + ", not \"" + Text + "\".");
  return static_cast<size_t>(*N);
}

// The archive's name becomes the stem of file names in the support folder.
void CheckArchiveName(const std::string& Name) {
  bool Plain = !Name.empty() && Name != "." && Name != ".." && Name.size() <= kMaxArchiveName &&
               Name.find('/') == std::string::npos && Name.front() != ' ' && Name.back() != ' ';
  for (const char C : Name)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F || C == '"' || C == '\\') Plain = false;
  if (!Plain)
    throw EUsage("--name \"" + Name + "\" is no plain name for the archive: give up to " + std::to_string(kMaxArchiveName) +
                 " characters without \"/\", \"\\\", quotes, control characters or blanks at either end.");
}

// "build BASE FOLDER --name NAME [--type T] [--volumes N | --volume-size S]
// [--nfo F] [--skin F] [--button F] [--module F]".
TBuildRequest ParseBuildArguments(const std::vector<std::string>& Args) {
  TBuildRequest R;
  std::optional<std::string> Name, Type, Volumes, VolumeSize;
  const std::pair<const char*, std::optional<std::string>*> Options[] = {
      {"--name", &Name},        {"--type", &Type},         {"--volumes", &Volumes},
      {"--volume-size", &VolumeSize}, {"--nfo", &R.Files.Nfo}, {"--skin", &R.Files.Skin},
      {"--button", &R.Files.Button},  {"--module", &R.Files.Module}};
  std::vector<std::string> Plain;
  for (size_t I = 1; I < Args.size(); ++I) {
    auto Option = std::find_if(std::begin(Options), std::end(Options),
                               [&](const auto& O) { return Args[I] == O.first; });
    if (Option == std::end(Options)) {
      if (Args[I].rfind("--", 0) == 0) throw EUsage("build knows no option \"" + Args[I] + "\".");
      Plain.push_back(Args[I]);
      continue;
    }
    if (I + 1 == Args.size()) throw EUsage(std::string(Option->first) + " must be followed by a value.");
    if (*Option->second) throw EUsage(std::string(Option->first) + " is given twice.");
    *Option->second = Args[++I];
  }
  if (Plain.size() != 1) throw EUsage("build takes a base installer and one release folder.");
  R.Folder = Plain[0];
  if (!Name) throw EUsage("build needs the archive's name, given with --name.");
  CheckArchiveName(*Name);
  R.Name = *Name;
  if (Type && *Type != "rar" && *Type != "ace") throw EUsage("--type is rar or ace, not \"" + *Type + "\".");
  if (Type && *Type == "ace") R.Format = TArchiveFormat::Ace;
  if (Volumes && VolumeSize) throw EUsage("give --volumes or --volume-size, not both.");
  if (Volumes) R.Split.Volumes = ParseVolumeCount(*Volumes);
  if (R.Format == TArchiveFormat::Ace && R.Split.Volumes > kMaxAceVolumes)
    throw EUsage("an ACE archive has at most " + std::to_string(kMaxAceVolumes) + " volumes.");
  if (VolumeSize) {
    const std::optional<uint64_t> Size = ParseVolumeSize(*VolumeSize);
    if (!Size || *Size < kMinVolumeSize)
      throw EUsage("--volume-size takes a size of at least 64K (bytes, or a number ending in K, M or G), not \"" +
                   *VolumeSize + "\".");
    R.Split.VolumeSize = *Size;
  }
  return R;
}

// BASE's installer.ini with the release's own values set, written into
// the build's folder.
std::string WriteReleaseIni(TPackage& P, const TBuildRequest& R, const std::vector<std::string>& Volumes,
                            const std::string& Folder) {
  TStoredFile* Carried = nullptr;
  for (const auto& F : P.Storage.Files())
    if (SameStoredName(F->Name, kConfigurationName)) Carried = F.get();
  if (!Carried)
    throw Exception("The base installer carries no installer.ini to fill in; build from a built installer such as build/installer-base.");
  const std::string Original = Folder + "/base-installer.ini";
  if (!Carried->Extract(nullptr, Original, false))
    throw Exception("Cannot read the base installer's installer.ini into \"" + Original + "\".");
  std::ifstream In(Original, std::ios::binary | std::ios::ate);
  const std::streamoff Size = In ? static_cast<std::streamoff>(In.tellg()) : -1;
  if (Size < 0 || Size > kMaxIniSize)
    throw Exception("The base installer's installer.ini is larger than 1 MiB or cannot be read; it is no configuration.");
  std::string Text(static_cast<size_t>(Size), '\0');
  In.seekg(0);
  In.read(Text.data(), Size);
  ::unlink(Original.c_str());

  using namespace InstallerIni;
  std::vector<std::pair<TIniKey, std::string>> Values = {
      {kArchiveType, R.Format == TArchiveFormat::Rar ? kTypeRar : kTypeAce},
      {kArchiveFileName, ExtractFileName(Volumes.front())},
      {kDisks, std::to_string(Volumes.size())},
      {kNFOFile, R.Files.Nfo ? ExtractFileName(*R.Files.Nfo) : ""}};
  if (R.Files.Skin) Values.push_back({kSkinBack, ExtractFileName(*R.Files.Skin)});
  if (R.Files.Module) Values.push_back({kMODFile, ExtractFileName(*R.Files.Module)});
  const std::string Path = Folder + "/" + kConfigurationName;
  std::ofstream Out(Path, std::ios::binary);
  Out << SetIniValues(Text, Values);
  if (!Out.flush()) throw Exception("Cannot write \"" + Path + "\".");
  return Path;
}

// True when Path names something inside Folder (or Folder itself).
bool Inside(const std::string& Path, const std::string& Folder) {
  char* Real = ::realpath(Folder.c_str(), nullptr);
  char* Parent = ::realpath(ExtractFilePath(Path).empty() ? "." : ExtractFilePath(Path).c_str(), nullptr);
  bool Result = false;
  if (Real && Parent) {
    const std::string F = Real, P = std::string(Parent) + "/";
    Result = P.compare(0, F.size() + 1, F + "/") == 0;
  }
  std::free(Real);
  std::free(Parent);
  return Result;
}

// Makes a release from a folder: writes its volumes into a private
// temporary folder, fills in installer.ini, and packs them as pack does.
int BuildRelease(std::vector<std::string> Args) {
  const std::string Out = TakeOutput(Args);
  if (Args.empty()) throw EUsage("build takes a base installer.");
  TBuildRequest R = ParseBuildArguments(Args);
  std::vector<std::string> Inputs;
  for (const auto* Given : {&R.Files.Nfo, &R.Files.Skin, &R.Files.Button, &R.Files.Module})
    if (*Given) Inputs.push_back(**Given);
  TOutputFile::CheckTarget(Out, Inputs);
  const std::vector<TReleaseItem> Items = ScanReleaseFolder(R.Folder, R.Format);
  if (Inside(Out, R.Folder))
    throw Exception("The output \"" + Out + "\" lies inside the release folder \"" + R.Folder +
                    "\"; nothing was written. Name an output outside it.");
  // A link elsewhere to a file of the folder is that file too.
  std::vector<std::string> FolderFiles;
  for (const TReleaseItem& Item : Items)
    if (!Item.Folder) FolderFiles.push_back(Item.Path);
  TOutputFile::CheckTarget(Out, FolderFiles);
  TPackage P;
  OpenInstaller(Args[0], P);

  const TTempFolder Temp;
  TReleaseInput In = R.Files;
  In.Volumes = WriteReleaseVolumes(Items, R.Format, R.Name, R.Split, Temp.Path());
  In.Ini = WriteReleaseIni(P, R, In.Volumes, Temp.Path());
  return PackRelease(P, In, Out);
}

// A build that fails says so, as pack does: its temporary files are gone
// and the output is as it was.
int Build(const std::vector<std::string>& Args) {
  try {
    return BuildRelease(Args);
  } catch (const EUsage&) {
    throw;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "installer-files: %s\n", E.what());
    if (!std::strstr(E.what(), "nothing was written")) std::fprintf(stderr, "installer-files: Nothing was written.\n");
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string Command = argv[1];
  std::vector<std::string> Args(argv + 2, argv + argc);
  try {
    if (Command == "list") return List(Args);
    if (Command == "extract") return Extract(Args);
    if (Command == "set") return SetValue(Args);
    if (Command == "pack") return Pack(Args);
    if (Command == "build") return Build(Args);
    if (Command == "--help" || Command == "help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (Command == "add" || Command == "replace" || Command == "remove" || Command == "create")
      return Edit(Command, Args);
    throw EUsage("unknown command \"" + Command + "\".");
  } catch (const EUsage& E) {
    std::fprintf(stderr, "installer-files: %s\n%s", E.what(), kUsage);
    return 2;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "installer-files: %s\n", E.what());
    return 1;
  }
}
