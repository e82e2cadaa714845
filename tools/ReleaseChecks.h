// The checks `installer-files pack` makes before it writes anything: that
// the files of a release and the installer.ini naming them agree, as the
// installer will look for them in its support folder.
#pragma once

#include "payload/InstallerIni.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The libraries a packed release keeps from its base installer, and the
// configuration's stored name.
inline constexpr const char* kSupportLibraries[] = {"bass.dll", "UnRAR.dll", "UNACEV2.DLL"};
inline constexpr char kConfigurationName[] = "installer.ini";

struct TPictureSize {
  int64_t Width = 0;
  int64_t Height = 0;
};

// What installer.ini says about the release.
struct TReleaseConfig {
  std::string ArchiveType;  // [Archive] Type: exactly "RAR" selects RAR
  std::string ArchiveName;  // [Archive] FileName, the first volume
  int32_t Disks = 0;        // [Genaral] Disks, the number of volumes
  std::string DisksText;    // as written, for messages
  std::string Nfo;          // [Genaral] NFOFile
  std::string Module;       // [Genaral] MODFile
  std::string Skin;         // [SkinMain] Back
  // Each button's place, none where the key is missing or no number.
  struct TButtonAt {
    InstallerIni::TButtonPlace Place;
    std::optional<int32_t> Top, Left;
  };
  std::vector<TButtonAt> Buttons;

  bool IsRar() const { return InstallerIni::ArchiveFormat(ArchiveType) == InstallerIni::TArchiveFormat::Rar; }
};

// The files given on the command line (paths).
struct TReleaseInput {
  std::string Ini;
  std::optional<std::string> Nfo, Skin, Button, Module;
  std::vector<std::string> Volumes;
  // The sizes of the skin picture and the button face BASE carries, for
  // the buttons' places when none is given (none: not known, not checked).
  std::optional<TPictureSize> BaseSkinSize, BaseButtonSize;
};

// The size of a picture read from its header: a skin (JPEG) or a button
// face (BMP, from its first kButtonFaceHeadBytes bytes); none when it is no
// picture of that kind.
std::optional<TPictureSize> SkinPictureSize(const std::string& Path);
inline constexpr size_t kButtonFaceHeadBytes = 54;
std::optional<TPictureSize> ButtonFaceSize(const unsigned char (&Head)[kButtonFaceHeadBytes], size_t Got);

// Reads installer.ini; throws Exception when it cannot be read at all.
TReleaseConfig ReadReleaseConfig(const std::string& IniPath);

// Every mismatch, one sentence each; empty when the release agrees with
// itself. Carried: the names of the files the base installer carries.
std::vector<std::string> CheckRelease(const TReleaseInput& Input, const TReleaseConfig& Config,
                                      const std::vector<std::string>& Carried);

// What pack says without refusing: a skin larger than the smallest screen
// in common use (the windows are as large as their picture). Skin: the
// size of the skin the release will carry, when known.
std::vector<std::string> ReleaseWarnings(const TReleaseInput& Input, const std::optional<TPictureSize>& Skin);

// The names of the first Count volumes of the set whose first volume is
// FirstVolume, as the installer looks for them (RAR: name.partN.rar when
// the archive says so and the name has that shape, else name.rar,
// name.r00, ...; ACE: name.ace, name.c00, ...).
std::vector<std::string> VolumeNames(const std::string& FirstVolume, bool Rar, size_t Count,
                                     bool RarPartNumbering = true);

// Names in the support folder are found without regard to ASCII case.
bool SameStoredName(const std::string& A, const std::string& B);
