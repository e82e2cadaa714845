// The configuration reader against the shipped file and the rules it
// depends on.

#include "TestUtils.h"
#include "platform/IniFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(IniFile, ShippedFileReadsAsTheWindowsAskForIt) {
  const TIniFile Ini(SHIPPED_INI);
  EXPECT_EQ(Ini.ReadInteger("Genaral", "Disks", 0), 6);
  // Section and key must be spelled as in the shipped file apart from case, odd spellings
  // included.
  EXPECT_EQ(Ini.ReadString("Genaral", "MODFile", ""), "Freaky1.xm");
  EXPECT_EQ(Ini.ReadString("Archive", "Type", ""), "RAR");
  EXPECT_EQ(Ini.ReadString("Archive", "Filename", ""), "Demo Release.part1.rar");  // spelled FileName, quoted
  EXPECT_EQ(Ini.ReadString("SkinMain", "Back", ""), "MainBack.jpg");
  const struct { const char* Section; const char* Key; int32_t Value; } Ints[] = {
      {"SkinMain", "InstallTop", 25}, {"SkinMain", "InstallLeft", 212}, {"SkinMain", "NFOTop", 84},
      {"SkinMain", "NFOLeft", 212},   {"SkinMain", "ExitTop", 144},     {"SkinMain", "ExitLeft", 212},
      {"SkinDir", "OkTop", 8},        {"SkinDir", "OkLeft", 200},       {"SkinDir", "CancelTop", 128},
      {"SkinDir", "CancelLeft", 200}, {"SkinDir", "CreateTop", 68},     {"SkinDir", "CreateLeft", 200},
      {"SkinInstall", "StartTop", 145}, {"SkinInstall", "StartLeft", 8},
      {"SkinInstall", "CancelTop", 145}, {"SkinInstall", "CancelLeft", 208},
  };
  // The default is -1, which no row expects, so a key that is not found cannot pass for a value.
  for (const auto& I : Ints) EXPECT_EQ(Ini.ReadInteger(I.Section, I.Key, -1), I.Value) << I.Section << "." << I.Key;
}

TEST(IniFile, ReadingRules) {
  TScratchDir Dir;
  // Longer than a value may be: the reader hands back the first 2047 characters.
  const std::string Long(3000, 'x');
  WriteAll(Dir / "t.ini",
           "Stray=outside any section\r\n"
           "[One]\r\n"
           "  Spaced Key   =   spaced value  \r\n"
           "Double=\"in double quotes\"\r\n"
           "Single='in single quotes'\r\n"
           "Mixed=\"not a pair'\r\n"
           "Inner=a \"quoted\" word\r\n"
           "Empty=\r\n"
           "Long=" + Long + "\r\n"
           "Dup=first\r\n"
           "Dup=second\r\n"
           "unix=lf line\n"
           "\r\n"
           "[two]\r\n"
           "OnlyHere=2\r\n");
  const TIniFile Ini(Dir / "t.ini");
  // Section and key names match in any case, and the first of two equal keys wins. Quotes are
  // removed if the same kind opens and closes the value, so Mixed and Inner keep theirs. An empty
  // value is still a value and does not give way to the default. Lines may end with or without a
  // carriage return.
  const struct { const char* Section; const char* Key; std::string Value; } Cases[] = {
      {"one", "spaced key", "spaced value"},
      {"One", "Double", "in double quotes"},
      {"One", "Single", "in single quotes"},
      {"One", "Mixed", "\"not a pair'"},
      {"One", "Inner", "a \"quoted\" word"},
      {"One", "Empty", ""},
      {"One", "Long", Long.substr(0, 2047)},
      {"One", "Dup", "first"},
      {"One", "UNIX", "lf line"},
      {"TWO", "onlyhere", "2"},
      {"One", "OnlyHere", "default"},  // another section's key
      {"Three", "Dup", "default"},     // no such section
      {"One", "Stray", "default"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(Ini.ReadString(C.Section, C.Key, "default"), C.Value) << C.Section << "." << C.Key;
  // A missing file is no error: every read from it yields the caller's default.
  EXPECT_EQ(TIniFile(Dir / "missing.ini").ReadString("One", "Double", "dflt"), "dflt");
  EXPECT_EQ(TIniFile(Dir / "missing.ini").ReadInteger("One", "Double", 7), 7);
}

// Blanks around a value are dropped, but inside quotes they belong to it:
// a number with a blank is no number.
TEST(IniFile, QuotedNumbers) {
  TScratchDir Dir;
  WriteAll(Dir / "t.ini",
           "[S]\r\n"
           "Plain=\"12\"\r\n"
           "Padded =  '12'  \r\n"
           "TrailingBlankInside=\"12 \"\r\n"
           "LeadingBlankInside=\" 12\"\r\n"
           "TabInside='12\t'\r\n");
  const TIniFile Ini(Dir / "t.ini");
  // Outer blanks go first, then the quotes, and what remains is converted as it stands. Padded
  // thus becomes '12' and then 12, while TrailingBlankInside leaves a 12 followed by a blank,
  // which is refused and gives the default -1.
  const struct { const char* Key; int32_t Value; } Cases[] = {
      {"Plain", 12}, {"Padded", 12}, {"TrailingBlankInside", -1}, {"LeadingBlankInside", -1}, {"TabInside", -1},
  };
  for (const auto& C : Cases) EXPECT_EQ(Ini.ReadInteger("S", C.Key, -1), C.Value) << C.Key;
}

TEST(IniFile, ReadsTheFileAfreshAtEveryCall) {
  TScratchDir Dir;
  // Built before the file exists, so the 3 read below cannot come from anything loaded here.
  const TIniFile Ini(Dir / "t.ini");  // does not exist yet
  EXPECT_EQ(Ini.ReadInteger("Genaral", "Disks", 0), 0);
  WriteAll(Dir / "t.ini", "[Genaral]\r\nDisks=3\r\n");
  EXPECT_EQ(Ini.ReadInteger("Genaral", "Disks", 0), 3);
}

TEST(IniFile, IntegerConversion) {
  // Decimal input must fit a signed 32 bit number, so 2147483648 is refused. Hexadecimal, written
  // with 0x or $, may fill all 32 bits and is taken as a bit pattern, which makes $FFFFFFFF -1,
  // while 0x100000000 needs a 33rd bit and is refused. A bare prefix or sign, a blank or any
  // trailing character makes the whole text no number.
  const struct { const char* Text; std::optional<int32_t> Value; } Cases[] = {
      {"42", 42},         {"-42", -42},        {"+7", 7},          {"0x1F", 31},
      {"0X1f", 31},       {"$10", 16},         {"$FFFFFFFF", -1},  {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},              {"2147483648", std::nullopt},
      {"12abc", std::nullopt},                 {"", std::nullopt}, {"abc", std::nullopt},
      {"0x", std::nullopt}, {"$", std::nullopt}, {"1 2", std::nullopt}, {"0x100000000", std::nullopt},
      {"-", std::nullopt}, {"12 ", std::nullopt}, {" 12", std::nullopt}, {"0x1F\r", std::nullopt},
  };
  // Compares optionals, so a refused text is distinct from one that converts to 0.
  for (const auto& C : Cases) EXPECT_EQ(TryStrToInt(C.Text), C.Value) << C.Text;
}

}  // namespace
