#include "tools/ReleaseChecks.h"

#include "ace/ace_error.h"
#include "ace/container.h"
#include "ace/volume_names.h"
#include "common/little_endian.h"
#include "platform/FileUtils.h"
#include "platform/IniFiles.h"
#include "payload/InstallerIni.h"
#include "platform/JpegDecoder.h"
#include "platform/SysUtils.h"
#include "rar/rar_headers.h"
#include "rar/volume_names.h"

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_stream_callbacks_file.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace {

// Missing volumes are named one by one up to this many past those given;
// a Disks further out (a slip, or a hostile count) is one sentence.
const size_t kMissingVolumesNamed = 8;

// A skin is a window's picture and a button face a button's: anything
// larger than a screen is a mistake (or a decompression bomb).
const unsigned kMaxSkinSide = 4096;
const unsigned kMaxButtonSide = 1024;
// The smallest screen in common use (laptops); a skin larger than it is cut
// off there.
const unsigned kCommonScreenWidth = 1366;
const unsigned kCommonScreenHeight = 768;
// What a pixel of the skin costs the running installer: the decoded
// picture (3 bytes), the screen's copy of it and the window's own pixels
// (4 each), as measured at 4096x4096.
const uint64_t kSkinBytesAPixel = 11;

// BMP file and info header fields.
const size_t kBmpFileHeaderSize = 14;
const size_t kBmpInfoSizeOffset = 14;
const size_t kBmpWidthOffset = 18;
const size_t kBmpHeightOffset = 22;
const size_t kBmpBitCountOffset = 28;
const uint32_t kBmpCoreHeaderSize = 12;
const uint32_t kBmpInfoHeaderSize = 40;
const size_t kBmpHeadBytes = kBmpFileHeaderSize + kBmpInfoHeaderSize;
static_assert(kBmpHeadBytes == kButtonFaceHeadBytes);

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

std::string BaseName(const std::string& Path) { return ExtractFileName(Path); }

// Why a given file cannot be used, or nothing when it is a readable plain file.
std::optional<std::string> Unreadable(const std::string& Path) {
  struct stat St {};
  if (::stat(Path.c_str(), &St) != 0) return Quoted(Path) + " cannot be read: " + std::strerror(errno) + ".";
  if (!S_ISREG(St.st_mode)) return Quoted(Path) + " is not a plain file.";
  if (::access(Path.c_str(), R_OK) != 0) return Quoted(Path) + " cannot be read: " + std::strerror(errno) + ".";
  return std::nullopt;
}

enum class TArchiveKind { Unknown, Rar, Ace };

// What a volume's headers say about its place in the set, read by the RAR
// and ACE libraries' own header readers (headers only; data is skipped).
struct TVolumeHead {
  TArchiveKind Kind = TArchiveKind::Unknown;
  bool Damaged = false;
  bool InSet = false;          // flagged as a volume of a set
  bool NewNumbering = true;    // RAR: name.partN.rar naming
  std::optional<bool> More;    // more volumes follow, where it says so
  std::optional<unsigned> Number;  // ACE: the volume's number, from 0
};

bool ReadRarHead(const std::string& Path, TVolumeHead& Head) {
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return false;
  unrar::VolumeInfo Info;
  const unrar::ParseResult Result = unrar::parseVolume(Fd, Info);
  ::close(Fd);
  if (Result == unrar::ParseResult::NotRar || Info.format == unrar::Format::Unknown) return false;
  Head.Kind = TArchiveKind::Rar;
  Head.Damaged = Result != unrar::ParseResult::Ok || Info.damaged;
  Head.InSet = Info.isVolume;
  Head.NewNumbering = Info.format == unrar::Format::Rar5 || Info.newNumbering;
  if (Info.more != unrar::MoreVolumes::Unknown) Head.More = Info.more == unrar::MoreVolumes::Yes;
  return true;
}

bool ReadAceHead(const std::string& Path, TVolumeHead& Head) {
  ace::Volume Volume;
  if (!Volume.open(Path)) return false;
  uint64_t At = 0;
  try {
    const ace::MainHeader Main = ace::readMainHeader(Volume, At);
    Head.Kind = TArchiveKind::Ace;
    Head.InSet = (Main.flags & ace::kMainMultiVolume) != 0;
    Head.Number = Main.volumeNumber;
  } catch (const ace::Failure&) {
    return false;
  }
  // The last entry of a volume says whether it goes on in the next.
  try {
    std::optional<ace::FileHeader> Last;
    while (auto Header = ace::readFileHeader(Volume, At)) Last = std::move(Header);
    Head.More = Last && (Last->flags & ace::kFileContinuesNext) != 0;
  } catch (const ace::Failure&) {
    Head.Damaged = true;
  }
  return true;
}

TVolumeHead ReadVolumeHead(const std::string& Path) {
  TVolumeHead Head;
  if (!ReadRarHead(Path, Head)) ReadAceHead(Path, Head);
  return Head;
}

// The skin picture's size, or why it cannot be a skin: decoded whole, by the
// installer's own decoder, one row at a time, so that what the installer
// would refuse at start is refused here, for the same reason.
std::variant<TPictureSize, std::string> ReadSkinPicture(const std::string& Path) {
  std::optional<TPictureSize> TooLarge;
  TPictureSize Size;
  std::vector<unsigned char> Row;
  const TJpegOutcome Outcome = DecodeJpegFile(
      Path, {[&](unsigned Width, unsigned Height) -> std::string {
               Size = {Width, Height};
               if (Width == 0 || Height == 0 || Width > kMaxSkinSide || Height > kMaxSkinSide) {
                 TooLarge = Size;
                 return "too large";
               }
               Row.resize(static_cast<size_t>(Width) * 3);
               return "";
             },
             [&](unsigned) { return Row.data(); }});
  if (TooLarge)
    return Quoted(Path) + " is " + std::to_string(TooLarge->Width) + "x" + std::to_string(TooLarge->Height) +
           " pixels; a skin picture may be at most " + std::to_string(kMaxSkinSide) + "x" +
           std::to_string(kMaxSkinSide) + ".";
  if (Outcome.Kind == TJpegOutcome::CannotOpen) return Quoted(Path) + " cannot be read: " + Outcome.Reason + ".";
  if (Outcome.Kind == TJpegOutcome::CannotRead)
    return Quoted(Path) + " is not a JPEG picture the installer can show (" + Outcome.Reason + ").";
  return Size;
}

std::optional<std::string> CheckSkinPicture(const std::string& Path) {
  const auto Read = ReadSkinPicture(Path);
  if (const auto* Why = std::get_if<std::string>(&Read)) return *Why;
  return std::nullopt;
}

// The button face's size from the start of its file (Name, for sentences),
// or why it cannot be a face.
std::variant<TPictureSize, std::string> ReadButtonFaceHead(const unsigned char (&Head)[kBmpHeadBytes], size_t Got,
                                                         const std::string& Path) {
  const uint32_t InfoSize = Got >= kBmpInfoSizeOffset + 4 ? le::get32(Head + kBmpInfoSizeOffset) : 0;
  if (Got < kBmpFileHeaderSize + kBmpCoreHeaderSize || Head[0] != 'B' || Head[1] != 'M' ||
      (InfoSize != kBmpCoreHeaderSize && (InfoSize < kBmpInfoHeaderSize || Got < kBmpHeadBytes)))
    return Quoted(Path) + " is not a BMP picture.";
  int64_t Width = 0, Height = 0;
  if (InfoSize == kBmpCoreHeaderSize) {
    Width = le::get16(Head + kBmpWidthOffset);
    Height = le::get16(Head + kBmpWidthOffset + 2);
  } else {
    Width = static_cast<int32_t>(le::get32(Head + kBmpWidthOffset));
    Height = static_cast<int32_t>(le::get32(Head + kBmpHeightOffset));
    if (Height < 0) Height = -Height;  // a top-down picture
  }
  const uint16_t Bits = le::get16(Head + (InfoSize == kBmpCoreHeaderSize ? kBmpWidthOffset + 6 : kBmpBitCountOffset));
  if (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32)
    return Quoted(Path) + " is not a BMP picture (" + std::to_string(Bits) + " bits a pixel).";
  if (Width <= 0 || Height <= 0 || Width > kMaxButtonSide || Height > kMaxButtonSide)
    return Quoted(Path) + " is " + std::to_string(Width) + "x" + std::to_string(Height) +
           " pixels; a button face may be at most " + std::to_string(kMaxButtonSide) + "x" +
           std::to_string(kMaxButtonSide) + ".";
  return TPictureSize{Width, Height};
}

std::variant<TPictureSize, std::string> ReadButtonFace(const std::string& Path) {
  unsigned char Head[kBmpHeadBytes] = {};
  FILE* File = std::fopen(Path.c_str(), "rb");
  if (!File) return Quoted(Path) + " cannot be read: " + std::strerror(errno) + ".";
  const size_t Got = std::fread(Head, 1, sizeof Head, File);
  std::fclose(File);
  return ReadButtonFaceHead(Head, Got, Path);
}

std::optional<std::string> CheckButtonFace(const std::string& Path) {
  const auto Read = ReadButtonFace(Path);
  if (const auto* Why = std::get_if<std::string>(&Read)) return *Why;
  return std::nullopt;
}

// The size a readable picture given on the command line has, else Base.
std::optional<TPictureSize> SizeToUse(const std::optional<std::string>& Given,
                                      std::variant<TPictureSize, std::string> (*Read)(const std::string&),
                                      const std::optional<TPictureSize>& Base) {
  if (!Given) return Base;
  if (Unreadable(*Given)) return std::nullopt;
  const auto Result = Read(*Given);
  if (const auto* Size = std::get_if<TPictureSize>(&Result)) return *Size;
  return std::nullopt;
}

// Each button of each window stands inside the skin picture, where the
// window can show it, and its place is given: a missing Top or Left is 0,
// which stacks the window's buttons at its top-left corner, one over the
// other.
void CheckButtonPlaces(const std::vector<TReleaseConfig::TButtonAt>& Buttons, const std::optional<TPictureSize>& Skin,
                       const std::optional<TPictureSize>& Face, std::vector<std::string>& Out) {
  for (const auto& [Place, Top, Left] : Buttons) {
    const std::string Button = std::string("the ") + Place.Window + "'s " + Place.Button + " button";
    for (const auto& [Value, Key] : {std::pair(Top, Place.Top), std::pair(Left, Place.Left)})
      if (!Value)
        Out.push_back("installer.ini gives no number for " + InstallerIni::Spelled(Key) + ", the place of " + Button +
                      "; without it the button stands at the window's top-left corner, over the others.");
    if (!Top || !Left || !Skin || !Face) continue;
    if (*Left < 0 || *Top < 0 || *Left + Face->Width > Skin->Width || *Top + Face->Height > Skin->Height)
      Out.push_back("installer.ini puts " + Button + " at Left=" + std::to_string(*Left) + ", Top=" +
                    std::to_string(*Top) + " (" + InstallerIni::Spelled(Place.Left) + ", " +
                    InstallerIni::Spelled(Place.Top) + "), but the " + std::to_string(Face->Width) + "x" +
                    std::to_string(Face->Height) + " button there does not fit the " + std::to_string(Skin->Width) +
                    "x" + std::to_string(Skin->Height) + " skin picture: give Left from 0 to " +
                    std::to_string(std::max<int64_t>(0, Skin->Width - Face->Width)) + " and Top from 0 to " +
                    std::to_string(std::max<int64_t>(0, Skin->Height - Face->Height)) + ".");
  }
}

// Loads the module as the audio library does (libopenmpt), reading the file
// as a seekable stream rather than whole.
std::optional<std::string> CheckModule(const std::string& Path) {
  FILE* File = std::fopen(Path.c_str(), "rb");
  if (!File) return Quoted(Path) + " cannot be read: " + std::strerror(errno) + ".";
  int Error = 0;
  const char* ErrorMessage = nullptr;
  openmpt_module* Module =
      openmpt_module_create2(openmpt_stream_get_file_callbacks(), File, openmpt_log_func_silent, nullptr,
                             openmpt_error_func_ignore, nullptr, &Error, &ErrorMessage, nullptr);
  std::fclose(File);
  if (ErrorMessage) openmpt_free_string(ErrorMessage);
  if (!Module) return Quoted(Path) + " is not a music module the installer can play (XM, MOD, S3M or IT).";
  openmpt_module_destroy(Module);
  return std::nullopt;
}

bool IsPlainName(const std::string& Name) {
  return !Name.empty() && Name != "." && Name != ".." && Name.find(PathDelim) == std::string::npos;
}

bool Contains(const std::vector<std::string>& Names, const std::string& Name) {
  for (const auto& N : Names)
    if (SameStoredName(N, Name)) return true;
  return false;
}

// The sentences about one file that installer.ini names (the NFO, the skin,
// the module): given, or carried by the base where that may stand in.
struct TNamedFile {
  const char* What;        // "NFO"
  std::string Key;         // "[Genaral] NFOFile"
  const char* Option;      // "--nfo"
  std::string Named;       // what installer.ini says
  const std::optional<std::string>& Given;
  bool BaseMayCarry;
};

void CheckNamedFile(const TNamedFile& F, const std::vector<std::string>& Carried, std::vector<std::string>& Out) {
  if (F.Named.empty()) {
    if (F.Given)
      Out.push_back(std::string(F.Option) + " gives " + Quoted(BaseName(*F.Given)) + ", but installer.ini names no " +
                    F.What + " (" + F.Key + " is empty).");
    return;
  }
  if (!IsPlainName(F.Named)) {
    Out.push_back(std::string("installer.ini names the ") + F.What + " " + Quoted(F.Named) +
                  ", which is not a plain file name: the installer looks for it in its support folder.");
    return;
  }
  if (F.Given) {
    if (!SameStoredName(BaseName(*F.Given), F.Named))
      Out.push_back(std::string(F.Option) + " gives " + Quoted(BaseName(*F.Given)) + ", but installer.ini names the " +
                    F.What + " " + Quoted(F.Named) + " (" + F.Key + ").");
    return;
  }
  if (!F.BaseMayCarry || !Contains(Carried, F.Named))
    Out.push_back(std::string("installer.ini names the ") + F.What + " " + Quoted(F.Named) + ", but no " + F.Option +
                  " file was given" + (F.BaseMayCarry ? " and the base installer carries none." : "."));
}

// The volumes given against the names the set's Disks volumes have.
void CheckVolumeNames(const TReleaseInput& Input, const std::vector<std::string>& Expected,
                      const std::string& FirstVolume, size_t Disks, std::vector<std::string>& Out) {
  const std::string TheSet = "the " + std::to_string(Disks) + " volume" + (Disks == 1 ? "" : "s") +
                             " that installer.ini names (FileName " + Quoted(FirstVolume) +
                             ", Disks=" + std::to_string(Disks) + ")";
  std::vector<std::string> Seen;
  for (const auto& Path : Input.Volumes) {
    const std::string Name = BaseName(Path);
    if (Contains(Seen, Name)) {
      Out.push_back("The volume " + Quoted(Name) + " is given twice.");
      continue;
    }
    Seen.push_back(Name);
    if (!Contains(Expected, Name)) Out.push_back(Quoted(Name) + " is not one of " + TheSet + ".");
  }
  for (const auto& Name : Expected) {
    if (Name.empty()) {
      Out.push_back("RAR volume names run out before volume " + std::to_string(Disks) + " of " +
                    Quoted(FirstVolume) + ".");
      break;
    }
    if (!Contains(Seen, Name)) Out.push_back("The volume " + Quoted(Name) + ", one of " + TheSet + ", was not given.");
  }
}

// What a volume's headers say about its place against where its name puts
// it (Index, from 0) in a set of Disks volumes.
void CheckPlaceInSet(const TVolumeHead& Head, const std::string& Name, size_t Index, size_t Disks,
                     std::vector<std::string>& Out) {
  const std::string OfDisks = " installer.ini names " + std::to_string(Disks) + " (Disks=" + std::to_string(Disks) + ")";
  if (Disks > 1 && !Head.InSet) {
    Out.push_back(Name + " is a whole archive, not a volume of a set, but" + OfDisks + ".");
    return;
  }
  if (Head.Number && *Head.Number != Index)
    Out.push_back(Name + " is volume " + std::to_string(*Head.Number + 1) + " of its set, but its name makes it volume " +
                  std::to_string(Index + 1) + ".");
  const bool Last = Index + 1 == Disks;
  if (Head.More && *Head.More && Last)
    Out.push_back(Name + " says more volumes follow it, but" + OfDisks + ".");
  else if (Head.More && !*Head.More && !Last && Head.Kind == TArchiveKind::Rar)
    Out.push_back(Name + " says it is the archive's last volume, but" + OfDisks + ".");
}

void CheckVolumes(const TReleaseInput& Input, const TReleaseConfig& Config, std::vector<std::string>& Out) {
  if (Config.ArchiveName.empty()) {
    Out.push_back("installer.ini names no archive (" + InstallerIni::Spelled(InstallerIni::kArchiveFileName) +
                  " is empty).");
    return;
  }
  if (!IsPlainName(Config.ArchiveName)) {
    Out.push_back("installer.ini names the archive " + Quoted(Config.ArchiveName) +
                  ", which is not a plain file name: the installer looks for it in its support folder.");
    return;
  }
  const size_t Given = Input.Volumes.size();
  if (Config.Disks < 1) {
    Out.push_back("installer.ini gives " + (Config.DisksText.empty() ? "no Disks" : "Disks=" + Config.DisksText) +
                  " (" + InstallerIni::Spelled(InstallerIni::kDisks) + "); it must be the number of volumes of the archive (" + std::to_string(Given) +
                  " given).");
    return;
  }
  // Disks comes from the file: names are worked out only a few past the
  // volumes given; a count far beyond them is one sentence.
  const size_t Disks = static_cast<size_t>(Config.Disks);
  std::vector<std::string> Expected;
  if (Disks > Given + kMissingVolumesNamed) {
    Out.push_back("installer.ini gives Disks=" + std::to_string(Disks) + ", far more than the volumes given (" +
                  std::to_string(Given) + ").");
  } else {
    // The RAR library names the later volumes as the first one says.
    bool NewNumbering = true;
    for (const auto& Path : Input.Volumes)
      if (SameStoredName(BaseName(Path), Config.ArchiveName)) NewNumbering = ReadVolumeHead(Path).NewNumbering;
    Expected = VolumeNames(Config.ArchiveName, Config.IsRar(), Disks, NewNumbering);
    CheckVolumeNames(Input, Expected, Config.ArchiveName, Disks, Out);
  }

  for (const auto& Path : Input.Volumes) {
    if (auto Why = Unreadable(Path)) {
      Out.push_back(*Why);
      continue;
    }
    const TVolumeHead Head = ReadVolumeHead(Path);
    const std::string Name = Quoted(BaseName(Path));
    if (Head.Kind == TArchiveKind::Unknown) {
      Out.push_back(Name + " is neither a RAR nor an ACE archive.");
      continue;
    }
    if (Config.IsRar() && Head.Kind == TArchiveKind::Ace) {
      Out.push_back("installer.ini says Type=RAR, but " + Name + " is an ACE archive.");
      continue;
    }
    if (!Config.IsRar() && Head.Kind == TArchiveKind::Rar) {
      Out.push_back("installer.ini's " + InstallerIni::Spelled(InstallerIni::kArchiveType) + " " + Quoted(Config.ArchiveType) +
                    " selects ACE extraction (only \"RAR\" selects RAR), but " + Name + " is a RAR archive.");
      continue;
    }
    if (Head.Damaged) {
      Out.push_back(Name + "'s headers are damaged.");
      continue;
    }
    const auto Place = std::find_if(Expected.begin(), Expected.end(),
                                    [&](const std::string& E) { return SameStoredName(E, BaseName(Path)); });
    if (Place != Expected.end())
      CheckPlaceInSet(Head, Name, static_cast<size_t>(Place - Expected.begin()), Disks, Out);
  }
}

// Every stored name must be the installer's own: no two alike, and none
// taking the place of a support library or the configuration. (Volumes
// given twice are told with the volumes.)
void CheckStoredNames(const TReleaseInput& Input, std::vector<std::string>& Out) {
  std::vector<std::string> Volumes, Others;
  for (const auto& V : Input.Volumes) Volumes.push_back(BaseName(V));
  for (const auto* Given : {&Input.Nfo, &Input.Skin, &Input.Module})
    if (*Given) Others.push_back(BaseName(**Given));
  std::vector<std::string> Seen = Volumes;
  for (const auto& Name : Others) {
    if (Contains(Seen, Name))
      Out.push_back("Two of the files given are named " + Quoted(Name) + "; every stored file needs a name of its own.");
    Seen.push_back(Name);
  }
  for (const auto& Name : Seen) {
    for (const char* Library : kSupportLibraries)
      if (SameStoredName(Name, Library))
        Out.push_back(Quoted(Name) + " would take the place of the installer's own library; give it another name.");
    if (SameStoredName(Name, kConfigurationName))
      Out.push_back(Quoted(Name) + " would take the place of the configuration; give installer.ini with --ini.");
  }
}

}  // namespace

bool SameStoredName(const std::string& A, const std::string& B) { return ::strcasecmp(A.c_str(), B.c_str()) == 0; }

std::vector<std::string> VolumeNames(const std::string& FirstVolume, bool Rar, size_t Count,
                                     bool RarPartNumbering) {
  std::vector<std::string> Names;
  if (Rar) {
    const unrar::VolumeNames Set(FirstVolume, RarPartNumbering);
    for (size_t I = 0; I < Count; ++I) Names.push_back(Set.name(I));
    return Names;
  }
  for (size_t I = 0; I < Count; ++I) Names.push_back(ace::volumePath(FirstVolume, I));
  return Names;
}

TReleaseConfig ReadReleaseConfig(const std::string& IniPath) {
  if (auto Why = Unreadable(IniPath)) throw Exception(*Why);
  const TIniFile Ini(IniPath);
  TReleaseConfig C;
  C.ArchiveType = Ini.ReadString(InstallerIni::kArchiveType, "");
  C.ArchiveName = Ini.ReadString(InstallerIni::kArchiveFileName, "");
  C.Disks = Ini.ReadInteger(InstallerIni::kDisks, 0);
  C.DisksText = Ini.ReadString(InstallerIni::kDisks, "");
  C.Nfo = Ini.ReadString(InstallerIni::kNFOFile, "");
  C.Module = Ini.ReadString(InstallerIni::kMODFile, "");
  C.Skin = Ini.ReadString(InstallerIni::kSkinBack, "");
  for (const InstallerIni::TButtonPlace& Place : InstallerIni::kButtonPlaces)
    C.Buttons.push_back({Place, TryStrToInt(Ini.ReadString(Place.Top, "")), TryStrToInt(Ini.ReadString(Place.Left, ""))});
  return C;
}

std::vector<std::string> CheckRelease(const TReleaseInput& Input, const TReleaseConfig& Config,
                                      const std::vector<std::string>& Carried) {
  std::vector<std::string> Out;
  for (const char* Library : kSupportLibraries)
    if (!Contains(Carried, Library))
      Out.push_back("The base installer carries no " + Quoted(Library) + "; pack from a built installer.");

  CheckVolumes(Input, Config, Out);
  using InstallerIni::Spelled;
  CheckNamedFile({"NFO", Spelled(InstallerIni::kNFOFile), "--nfo", Config.Nfo, Input.Nfo, false}, Carried, Out);
  CheckNamedFile({"skin picture", Spelled(InstallerIni::kSkinBack), "--skin", Config.Skin, Input.Skin, true}, Carried,
                 Out);
  CheckNamedFile({"music module", Spelled(InstallerIni::kMODFile), "--module", Config.Module, Input.Module, true}, Carried,
                 Out);
  if (Config.Skin.empty() && !Input.Skin)
    Out.push_back("installer.ini names no skin picture (" + Spelled(InstallerIni::kSkinBack) +
                  " is empty); the windows would show unskinned.");

  for (const auto* Given : {&Input.Nfo, &Input.Skin, &Input.Button, &Input.Module})
    if (*Given)
      if (auto Why = Unreadable(**Given)) Out.push_back(*Why);
  if (Input.Skin && !Unreadable(*Input.Skin))
    if (auto Why = CheckSkinPicture(*Input.Skin)) Out.push_back(*Why);
  if (Input.Button && !Unreadable(*Input.Button))
    if (auto Why = CheckButtonFace(*Input.Button)) Out.push_back(*Why);
  if (Input.Module && !Unreadable(*Input.Module))
    if (auto Why = CheckModule(*Input.Module)) Out.push_back(*Why);
  CheckButtonPlaces(Config.Buttons, SizeToUse(Input.Skin, ReadSkinPicture, Input.BaseSkinSize),
                    SizeToUse(Input.Button, ReadButtonFace, Input.BaseButtonSize), Out);
  CheckStoredNames(Input, Out);
  return Out;
}

std::vector<std::string> ReleaseWarnings(const TReleaseInput& Input, const std::optional<TPictureSize>& Skin) {
  std::vector<std::string> Out;
  if (Skin && (Skin->Width > kCommonScreenWidth || Skin->Height > kCommonScreenHeight)) {
    const uint64_t MiB = static_cast<uint64_t>(Skin->Width) * static_cast<uint64_t>(Skin->Height) *
                         kSkinBytesAPixel / (1024 * 1024);
    Out.push_back((Input.Skin ? Quoted(*Input.Skin) : std::string("The base installer's skin picture")) + " is " +
                  std::to_string(Skin->Width) + "x" + std::to_string(Skin->Height) + " pixels, larger than a " +
                  std::to_string(kCommonScreenWidth) + "x" + std::to_string(kCommonScreenHeight) +
                  " screen: there the windows are cut off (their buttons are kept on the screen), and they take "
                  "about " + std::to_string(MiB) + " MiB of memory. A skin of at most " +
                  std::to_string(kCommonScreenWidth) + "x" + std::to_string(kCommonScreenHeight) +
                  " shows whole on common screens.");
  }
  return Out;
}

std::optional<TPictureSize> SkinPictureSize(const std::string& Path) {
  const auto Read = ReadSkinPicture(Path);
  if (const auto* Size = std::get_if<TPictureSize>(&Read)) return *Size;
  return std::nullopt;
}

std::optional<TPictureSize> ButtonFaceSize(const unsigned char (&Head)[kButtonFaceHeadBytes], size_t Got) {
  const auto Read = ReadButtonFaceHead(Head, Got, "");
  if (const auto* Size = std::get_if<TPictureSize>(&Read)) return *Size;
  return std::nullopt;
}
