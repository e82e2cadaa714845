// pack's checks on hostile or broken headers: each file is read only as far
// as it goes, and each fault is told in its sentence. The table in
// installer_files_pack.sh covers the mismatches on real release files.
#include "tools/ReleaseChecks.h"

#include "TestPaths.h"
#include "TestUtils.h"
#include "common/little_endian.h"
#include "tools/writers/ace_writer.h"
#include "tools/writers/rar4_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The bytes of a small real archive (a single volume) of either kind.
std::string WrittenArchive(bool Rar) {
  // The archive is read into a string before Dir goes out of scope, so nothing later depends on
  // the scratch folder.
  TScratchDir Dir;
  const auto Paths = Rar ? rar4::write(Dir / "a", {rar4::Entry::file("readme.txt", "Read me")})
                         : acew::write(Dir / "a", {acew::Entry::file("readme.txt", "Read me")}, {});
  // Only the first volume is wanted. at() throws if the writer returned no path, rather than
  // reading past the end.
  return ReadAll(Paths.at(0));
}

// Serves twice: cut short it is a damaged volume, and whole it is the good volume beside every row
// that tests another part.
const std::string kRar4Volume = WrittenArchive(true);

// A real skin of the shipped skin's size, as print tools save CMYK
// (ImageMagick); pack must decode it as the installer does.
const std::string kCmykSkin = ReadAll(std::string(test_path("TEST_FIXTURES_DIR")) + "/skin/ImageMagickCmyk.jpg");

// The skin with its scan data damaged: a marker that does not belong
// there, which libjpeg only warns about and decodes on as grey.
std::string DamagedScan(std::string Jpeg) {
  // FF DA is the JPEG start-of-scan marker, so an offset of 40 bytes from it lands beyond the
  // short scan header, in the compressed data.
  const size_t Scan = Jpeg.find("\xFF\xDA");
  // The bound keeps both replaced bytes inside the picture, so its length stays the same. Without
  // a scan marker the bytes come back unchanged.
  if (Scan != std::string::npos && Scan + 42 < Jpeg.size()) Jpeg.replace(Scan + 40, 2, "\xFF\xD9");
  return Jpeg;
}
const std::string kAceVolume = WrittenArchive(false);

// A BMP file and info header (54 bytes) of the given size and depth.
std::string BmpHeader(uint32_t Width, uint32_t Height, uint16_t Bits) {
  // Every byte not set below stays zero, which leaves the compression field at 0, uncompressed.
  unsigned char H[54] = {'B', 'M'};
  // The file size and the pixel offset are both 54: the header claims a file that ends where its
  // pixels would begin.
  le::put32(H + 2, sizeof H);
  le::put32(H + 10, sizeof H);
  le::put32(H + 14, 40);
  le::put32(H + 18, Width);
  // The format reads this field as signed, and a negative height means rows stored from the top
  // down. So -16 arrives here as 0xFFFFFFF0, and 0x80000000 is the one value whose magnitude,
  // 2147483648, does not fit in an int32_t.
  le::put32(H + 22, Height);
  le::put16(H + 26, 1);
  le::put16(H + 28, Bits);
  // The length is given because the header holds zero bytes, at which a plain C string would end.
  return std::string(reinterpret_cast<char*>(H), sizeof H);
}

// Chooses which input receives the row's bytes.
enum class TPart { Volume, Button, Skin, Module };

struct THostileRow {
  // Also becomes the test's name, so it must be unique and hold only letters, digits and
  // underscores, as gtest demands.
  const char* Fault;
  TPart Part;
  std::string Bytes;
  const char* Sentence;  // a part of the one sentence expected; empty: none
  std::string Type = "RAR";
  std::string Disks = "1";
};

// gtest finds this by the argument's namespace, so it has to stay beside the type. Without it a
// failure would dump the row's raw bytes.
void PrintTo(const THostileRow& Row, std::ostream* Out) { *Out << Row.Fault; }

// Every button's place, as the shipped installer.ini gives them.
const std::string kButtonPlaces =
    "InstallTop=25\r\nInstallLeft=212\r\nNFOTop=84\r\nNFOLeft=212\r\nExitTop=144\r\nExitLeft=212\r\n"
    "[SkinDir]\r\nOkTop=8\r\nOkLeft=200\r\nCancelTop=128\r\nCancelLeft=200\r\nCreateTop=68\r\nCreateLeft=200\r\n"
    "[SkinInstall]\r\nStartTop=145\r\nStartLeft=8\r\nCancelTop=145\r\nCancelLeft=208\r\n";

class HostileHeaders : public ::testing::TestWithParam<THostileRow> {};

// Builds a release that is sound except for the part the row replaces, so whatever CheckRelease
// says comes from that part or from the row's Type and Disks.
TEST_P(HostileHeaders, AreToldInOneSentence) {
  const THostileRow& Row = GetParam();
  TScratchDir Dir;
  const std::string Volume = Row.Type == "RAR" ? "a.rar" : "a.ace";
  WriteAll(Dir / "installer.ini", "[Genaral]\r\nDisks=" + Row.Disks +
                                      "\r\nMODFile=Tune.xm\r\n[Archive]\r\nType=" + Row.Type +
                                      "\r\nFileName=" + Volume + "\r\n[SkinMain]\r\nBack=Skin.jpg\r\n" +
                                      kButtonPlaces);
  TReleaseInput In;
  In.Ini = Dir / "installer.ini";
  In.Volumes = {Dir / Volume};
  WriteAll(In.Volumes[0], Row.Part == TPart::Volume ? Row.Bytes : kRar4Volume);
  // Skin.jpg and Tune.xm are listed because the ini names them, although each is written to disk
  // only in the rows that test it.
  const std::vector<std::string> Carried = {"bass.dll", "UnRAR.dll", "UNACEV2.DLL", "Skin.jpg", "Tune.xm"};
  switch (Row.Part) {
    case TPart::Volume: break;
    case TPart::Button: In.Button = Dir / "face.bmp"; WriteAll(*In.Button, Row.Bytes); break;
    case TPart::Skin: In.Skin = Dir / "Skin.jpg"; WriteAll(*In.Skin, Row.Bytes); break;
    case TPart::Module: In.Module = Dir / "Tune.xm"; WriteAll(*In.Module, Row.Bytes); break;
  }

  const std::vector<std::string> Said = CheckRelease(In, ReadReleaseConfig(In.Ini), Carried);

  // An empty sentence marks input that must be accepted. The message calls front() on the list,
  // which is fine because gtest evaluates it only when the check fails, that is, when the list has
  // an entry.
  if (*Row.Sentence == '\0') {
    EXPECT_TRUE(Said.empty()) << Said.front();
    return;
  }
  // ASSERT, because the next line indexes the list. Exactly one sentence is allowed, so one fault
  // must not set off a second complaint.
  ASSERT_EQ(Said.size(), 1u) << (Said.empty() ? "nothing said" : Said.front() + " / " + Said.back());
  EXPECT_NE(Said[0].find(Row.Sentence), std::string::npos) << Said[0];
}

// Some names tell the failure a row guards against, not the expected result:
// AceVolumeNotRecognised passes a whole archive and expects silence. The cuts are chosen by depth:
// 24 bytes keep the seven-byte RAR mark, so the file is recognised and its headers are at fault,
// while five bytes do not even complete the mark.
INSTANTIATE_TEST_SUITE_P(
    ReleaseChecks, HostileHeaders,
    ::testing::Values(
        THostileRow{"EmptyVolume", TPart::Volume, "", "is neither a RAR nor an ACE archive."},
        THostileRow{"VolumeCutInsideTheRarMark", TPart::Volume, "Rar!\x1A", "is neither a RAR nor an ACE archive."},
        THostileRow{"VolumeCutInsideTheAceMark", TPart::Volume, std::string(7, '\0') + "**AC",
                    "is neither a RAR nor an ACE archive.", "ACE"},
        THostileRow{"RarVolumeCutInItsHeaders", TPart::Volume, kRar4Volume.substr(0, 24), "'s headers are damaged."},
        THostileRow{"AceVolumeNotRecognised", TPart::Volume, kAceVolume, "", "ACE"},
        THostileRow{"AceVolumeCutInItsFileHeader", TPart::Volume, kAceVolume.substr(0, kAceVolume.size() - 20),
                    "'s headers are damaged.", "ACE"},
        THostileRow{"DisksFarBeyondTheVolumesExhaustsMemory", TPart::Volume, kRar4Volume,
                    "gives Disks=2147483647, far more than the volumes given (1).", "RAR", "2147483647"},
        THostileRow{"BmpCutAfterItsFileHeader", TPart::Button, std::string("BM") + std::string(12, '\0'),
                    "is not a BMP picture."},
        THostileRow{"BmpHeightOfInt32MinOverflows", TPart::Button, BmpHeader(16, 0x80000000u, 24),
                    "is 16x2147483648 pixels; a button face may be at most 1024x1024."},
        THostileRow{"BmpOfNoBitsAPixel", TPart::Button, BmpHeader(16, 16, 0), "(0 bits a pixel)"},
        THostileRow{"BmpTopDownAccepted", TPart::Button, BmpHeader(16, static_cast<uint32_t>(-16), 24), ""},
        THostileRow{"JpegOfNoBytes", TPart::Skin, "", "is not a JPEG picture the installer can show"},
        THostileRow{"JpegOfItsStartMarkerOnly", TPart::Skin, "\xFF\xD8", "is not a JPEG picture the installer can show"},
        THostileRow{"CmykSkinAccepted", TPart::Skin, kCmykSkin, ""},
        THostileRow{"SkinCutToHalfItsBytesPassedUndecoded", TPart::Skin, kCmykSkin.substr(0, kCmykSkin.size() / 2),
                    "is not a JPEG picture the installer can show (Premature end of JPEG file)."},
        THostileRow{"SkinWithDamagedScanDataPassedUndecoded", TPart::Skin, DamagedScan(kCmykSkin),
                    "is not a JPEG picture the installer can show ("},
        THostileRow{"ModuleOfNoBytes", TPart::Module, "", "is not a music module the installer can play"},
        THostileRow{"ModuleOfText", TPart::Module, "Extended Module: but nothing after",
                    "is not a music module the installer can play"}),
    [](const auto& Info) { return std::string(Info.param.Fault); });

// Names is the whole series, starting with First itself, and its length is also the number of
// volumes asked for.
struct TNamesRow {
  const char* Fault;
  std::string First;
  bool Rar;
  std::vector<std::string> Names;
};

// Prints the row by its name in failure messages, as for THostileRow.
void PrintTo(const TNamesRow& Row, std::ostream* Out) { *Out << Row.Fault; }

class VolumeNaming : public ::testing::TestWithParam<TNamesRow> {};

TEST_P(VolumeNaming, FollowsTheFirstVolume) {
  EXPECT_EQ(VolumeNames(GetParam().First, GetParam().Rar, GetParam().Names.size()), GetParam().Names);
}

// In the old style the count starts at the second volume: Game.rar is followed by Game.r00, then
// Game.r01. A part number keeps its leading zero, and an upper-case extension gives upper-case
// successors. In rel.v2/set the only dot belongs to the folder, so .c00 is appended to the name
// instead of replacing everything after that dot.
INSTANTIATE_TEST_SUITE_P(
    ReleaseChecks, VolumeNaming,
    ::testing::Values(
        TNamesRow{"PartNumberLosesItsWidth", "Game.part01.rar", true, {"Game.part01.rar", "Game.part02.rar"}},
        TNamesRow{"OldStyleAfterDotRar", "Game.rar", true, {"Game.rar", "Game.r00", "Game.r01"}},
        TNamesRow{"AceStemWithBlanksAndDots", "Demo Release.v1.ace", false,
                  {"Demo Release.v1.ace", "Demo Release.v1.c00", "Demo Release.v1.c01"}},
        TNamesRow{"AceUpperCaseExtensionLosesItsCase", "GAME.ACE", false, {"GAME.ACE", "GAME.C00", "GAME.C01"}},
        TNamesRow{"AceDotInTheFolderTakenForTheExtension", "rel.v2/set", false, {"rel.v2/set", "rel.v2/set.c00"}}),
    [](const auto& Info) { return std::string(Info.param.Fault); });

}  // namespace
