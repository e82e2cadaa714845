// The block an installer carries after its program, and the design data in
// it.

#include "TestUtils.h"
#include "platform/Crc32.h"
#include "platform/DesignData.h"
#include "platform/Payload.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(Crc32, MatchesTheCommonCheckValues) {
  EXPECT_EQ(Crc32("hello\n", 6), 0x363A3020u);
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32(Crc32("1234", 4), "56789", 5), 0xCBF43926u);
}

TEST(Payload, RoundTripAndRepacking) {
  TScratchDir Dir;
  const std::string Program = "\x7f" "ELF pretend program";
  const std::string Packed = AppendPayload(Program, "design block");
  WriteAll(Dir / "inst", Packed);
  EXPECT_EQ(ReadPayload(Dir / "inst"), "design block");
  EXPECT_EQ(StripPayload(Packed), Program);
  EXPECT_EQ(StripPayload(Program), Program);
  EXPECT_EQ(StripPayload(AppendPayload(StripPayload(Packed), "other")), Program);
  WriteAll(Dir / "empty-block", AppendPayload(Program, ""));
  EXPECT_EQ(ReadPayload(Dir / "empty-block"), "");
}

TEST(Payload, MissingOrDamagedBlocksAreRefusedWithAMessage) {
  TScratchDir Dir;
  const std::string Good = AppendPayload("program bytes", "design block");
  std::string FlippedData = Good;
  FlippedData[15] ^= 1;
  std::string HugeLength = Good;
  HugeLength[Good.size() - 12 + 7] = 0x7f;
  const struct { const char* Fault; std::string Bytes; const char* Says; } Cases[] = {
      {"no block at all", "just a program", "carries no installation data"},
      {"shorter than a trailer", "x", "carries no installation data"},
      {"a data byte flipped", FlippedData, "fails its checksum"},
      {"length past the start", HugeLength, "cut short"},
      {"cut at the end", Good.substr(0, Good.size() - 1), "carries no installation data"},
  };
  for (const auto& C : Cases) {
    WriteAll(Dir / "inst", C.Bytes);
    try {
      ReadPayload(Dir / "inst");
      ADD_FAILURE() << C.Fault;
    } catch (const EPayloadError& E) {
      EXPECT_NE(E.Message().find(C.Says), std::string::npos) << C.Fault << ": " << E.Message();
    }
  }
  EXPECT_THROW(ReadPayload(Dir / "nonexistent"), EPayloadError);
}

TEST(DesignData, RoundTripKeepsEveryValueAndItsType) {
  TDesignData D;
  D.FindOrAdd("FileStorage").Properties = {{"StoredData", TDesignValue::Binary(std::string("\0\1\2", 3))},
                                           {"AutoExtract.Enabled", TDesignValue::Boolean(true)}};
  D.FindOrAdd("btnInstall").Properties = {{"Caption", TDesignValue::String("Install")},
                                          {"Top", TDesignValue::Int32(-25)}};
  TDesignData Back = TDesignData::Parse(D.Serialize());
  EXPECT_EQ(Back.Serialize(), D.Serialize());
  EXPECT_EQ(Back.Find("btnInstall")->Find("Top")->Value.AsInt32(), -25);
  EXPECT_TRUE(Back.Find("FileStorage")->Find("AutoExtract.Enabled")->Value.AsBoolean());
  EXPECT_THROW(Back.Find("btnInstall")->Find("Caption")->Value.AsInt32(), EPayloadError);
}

TEST(DesignData, DamagedBlocksAreRefused) {
  TDesignData D;
  D.FindOrAdd("C").Properties = {{"P", TDesignValue::String("value")}};
  const std::string Good = D.Serialize();
  std::string BadTag = Good;
  BadTag[4 + 4 + 4 + 1 + 4 + 4 + 1] = 9;
  const struct { const char* Fault; std::string Bytes; } Cases[] = {
      {"wrong magic", "XXXX" + Good.substr(4)},
      {"cut short", Good.substr(0, Good.size() - 1)},
      {"trailing bytes", Good + "x"},
      {"unknown value tag", BadTag},
      {"empty", ""},
  };
  for (const auto& C : Cases) EXPECT_THROW(TDesignData::Parse(C.Bytes), EPayloadError) << C.Fault;
}

}  // namespace
