// The block an installer carries after its program, and the design data in
// it.

#include "TestUtils.h"
#include "common/crc32.h"
#include "platform/DesignData.h"
#include "payload/Payload.h"
#include "platform/SysUtils.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Checks the CRC-32 routines, the block packed behind a program's bytes, and the component
// properties such a block can hold. Packed builds a packed file and returns its bytes; the payload
// tests write them out again, whole or damaged, and read them through OpenPayload, ProgramPart and
// BytesOf. Copying a range leaves its CRC with the file handle, where a later TPayloadCheck picks
// it up, so copy and check must share one handle. The design data tests compare serialised bytes,
// which must come out alike whether a value began in memory, in a file or in a callback.
TEST(Crc32, MatchesTheCommonCheckValues) {
  auto Crc32 = [](uint32_t Crc, const char* Text, size_t Size) {
    return checksum::crc32Update(Crc, reinterpret_cast<const unsigned char*>(Text), Size);
  };
  EXPECT_EQ(Crc32(0, "hello\n", 6), 0x363A3020u);
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
  // The result of one call is the starting value of the next, so a text fed in two pieces gives
  // the CRC of the whole.
  EXPECT_EQ(Crc32(Crc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
  // Here both parts start from 0 and are joined afterwards; the last argument is the length of the
  // second part, 5 for "56789". With length 0 the first CRC must come back unchanged.
  EXPECT_EQ(checksum::crc32Combine(Crc32(0, "1234", 4), Crc32(0, "56789", 5), 5), 0xCBF43926u);
  EXPECT_EQ(checksum::crc32Combine(0xCBF43926u, 0, 0), 0xCBF43926u);
  const std::string Long(1000, 'x');  // long enough for the folding path
  // Splitting after 7 bytes makes the second call start at an odd offset with 993 bytes left, so
  // the fast path has to agree with itself across lengths and alignments.
  EXPECT_EQ(Crc32(0, Long.data(), Long.size()), Crc32(Crc32(0, Long.data(), 7), Long.data() + 7, Long.size() - 7));
}

// Program bytes, then Block and its trailer, as the payload tool packs them.
std::string Packed(TScratchDir& Dir, const std::string& Program, const std::string& Block) {
  WriteAll(Dir / "program", Program);
  const TFileRange Whole = ProgramPart(TFileHandle::Open(Dir / "program"));
  {
    // The inner scope closes the stream before the packed file is read back.
    TFileStream Out(Dir / "packed", TFileStream::fmCreate);
    WritePayload(Out, Whole, [&](TStream& S) { S.WriteBuffer(Block.data(), static_cast<int64_t>(Block.size())); });
  }
  return ReadAll(Dir / "packed");
}

std::string BytesOf(const TFileRange& R) {
  std::string Out(static_cast<size_t>(R.Length), '\0');
  // R.Length sizes the buffer beforehand, so the range has to lie inside the file.
  ReadAt(*R.File, R.Offset, Out.data(), R.Length);
  return Out;
}

TEST(Payload, RoundTripAndRepacking) {
  TScratchDir Dir;
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the E
  // of ELF would become part of the escape.
  const std::string Program = "\x7f" "ELF pretend program";
  const std::string Inst = Packed(Dir, Program, "design block");
  WriteAll(Dir / "inst", Inst);
  EXPECT_EQ(BytesOf(OpenPayload(Dir / "inst")), "design block");
  EXPECT_EQ(BytesOf(ProgramPart(TFileHandle::Open(Dir / "inst"))), Program);
  // A file without a block is program from its first byte to its last.
  EXPECT_EQ(BytesOf(ProgramPart(TFileHandle::Open(Dir / "program"))), Program);
  // Packing a packed installer again keeps only its program.
  EXPECT_EQ(Packed(Dir, Inst, "other").substr(0, Program.size() + 5), Program + "other");
  // A block of length 0 is still a block: opening it gives an empty range, not the refusal a bare
  // program gets.
  WriteAll(Dir / "empty-block", Packed(Dir, Program, ""));
  EXPECT_EQ(BytesOf(OpenPayload(Dir / "empty-block")), "");
}

TEST(Payload, MissingOrDamagedBlocksAreRefusedWithAMessage) {
  TScratchDir Dir;
  const std::string Good = Packed(Dir, "program bytes", "design block");
  std::string FlippedData = Good;
  // "program bytes" takes offsets 0 to 12 and the block starts at 13, so offset 15 is the "s" of
  // "design". The trailer stays intact and only the checksum can notice.
  FlippedData[15] ^= 1;
  std::string HugeLength = Good;
  // The length is 8 bytes, lowest first, starting 12 bytes before the end. Byte 7 is its highest,
  // so 0x7f there gives a huge length that is still positive as a signed 64-bit number.
  HugeLength[Good.size() - 12 + 7] = 0x7f;
  std::string WrappingLength = Good;
  // All eight bytes 0xff read as 2^64 - 1, or -1 if signed. Adding the trailer's size to that
  // would wrap round to a small number, so a bounds check done by addition could let it pass.
  for (int I = 0; I < 8; ++I) WrappingLength[Good.size() - 12 + I] = '\xff';
  const struct { const char* Fault; std::string Bytes; const char* Says; } Cases[] = {
      {"no block at all", "just a program", "carries no installation data"},
      {"shorter than a trailer", "x", "carries no installation data"},
      {"a data byte flipped", FlippedData, "fails its checksum"},
      {"length past the start", HugeLength, "cut short"},
      {"length near 2^64", WrappingLength, "cut short"},
      {"cut at the end", Good.substr(0, Good.size() - 1), "carries no installation data"},
  };
  for (const auto& C : Cases) {
    WriteAll(Dir / "inst", C.Bytes);
    try {
      OpenPayload(Dir / "inst");
      // Reached only when the damaged file was accepted.
      ADD_FAILURE() << C.Fault;
    } catch (const EPayloadError& E) {
      EXPECT_NE(E.Message().find(C.Says), std::string::npos) << C.Fault << ": " << E.Message();
    }
  }
  // A file that cannot be opened must also surface as EPayloadError, so callers need only one
  // handler.
  EXPECT_THROW(OpenPayload(Dir / "nonexistent"), EPayloadError);
}

// The check takes the CRCs of the pieces copied out of the block and reads
// the rest: a flipped byte is caught wherever it lies, whichever pieces were
// copied (twice, or none).
TEST(Payload, TheCheckAfterCopiesCatchesAFlippedByteAnywhere) {
  TScratchDir Dir;
  const int64_t MiB = 1 << 20;
  std::string Block(static_cast<size_t>(3 * MiB), '\0');
  // The I / 7 term keeps the pattern from repeating every 256 bytes, so a piece copied from a
  // wrong offset is likely to show.
  for (size_t I = 0; I < Block.size(); ++I) Block[I] = static_cast<char>(I * 131 + I / 7);
  // Taken from the undamaged block, so any later flip disagrees with it.
  const uint32_t Crc = checksum::crc32Update(0, reinterpret_cast<const unsigned char*>(Block.data()), Block.size());
  // First covers 1 MiB up to 2 MiB, Second 100 bytes at 2.5 MiB, and Empty nothing at 2.75 MiB.
  // That leaves gaps before, between and after them which the check has to read itself.
  const struct TPiece { int64_t Offset, Length; } First{MiB, MiB}, Second{MiB * 5 / 2, 100}, Empty{MiB * 11 / 4, 0};
  const std::vector<TPiece> Both{First, Second, Empty}, Twice{First, First, Second};
  // Flip is the offset of the damaged byte, and -1 leaves the block intact. 2 * MiB - 1, for
  // example, is the last byte of First.
  const struct { const char* Fault; std::vector<TPiece> Copied; int64_t Flip; } Cases[] = {
      {"intact, nothing copied", {}, -1},
      {"intact, pieces copied", Both, -1},
      {"intact, a piece copied twice", Twice, -1},
      {"flipped, nothing copied", {}, MiB / 2},
      {"flipped before the first piece", Both, 10},
      {"flipped inside a piece", Both, MiB + 12345},
      {"flipped between pieces", Both, MiB * 2 + 3},
      {"flipped after the last piece", Both, 3 * MiB - 1},
      {"flipped inside a piece copied twice", Twice, 2 * MiB - 1},
  };
  for (const auto& C : Cases) {
    std::string Bytes = Block;
    if (C.Flip >= 0) Bytes[static_cast<size_t>(C.Flip)] ^= 1;
    WriteAll(Dir / "block", Bytes);
    // Each case opens its own handle, because the CRCs noted by copies belong to the handle and
    // must not carry over to the next case.
    const auto File = TFileHandle::Open(Dir / "block");
    for (const TPiece& P : C.Copied) {
      TFileStream Out(Dir / "copy", TFileStream::fmCreate);
      // The copy runs over the damaged bytes and succeeds: copying only notes a CRC, and the
      // verdict waits for Verify.
      ASSERT_EQ(CopyRangeTo(TFileRange{File, P.Offset, P.Length}, Out.Handle()), 0) << C.Fault;
      EXPECT_EQ(ReadAll(Dir / "copy"), Bytes.substr(static_cast<size_t>(P.Offset), static_cast<size_t>(P.Length)));
    }
    TPayloadCheck Check(TFileRange{File, 0, File->Size()}, Crc);
    try {
      Check.Verify();
      // Getting here means the check passed, which is right only for the intact cases; the handler
      // below asserts the reverse.
      EXPECT_LT(C.Flip, 0) << C.Fault << ": passed";
    } catch (const EPayloadError& E) {
      EXPECT_GE(C.Flip, 0) << C.Fault << ": " << E.Message();
      EXPECT_NE(E.Message().find("fails its checksum"), std::string::npos) << C.Fault << ": " << E.Message();
    }
  }
}

// A request to end the program stops a copy between two of its pieces
// instead of after the whole range: the copy says ECANCELED, the pieces
// before the request are all that was written, and no CRC is noted for the
// range (its check reads it again).
int StopChecks = 0;
// Answers 0, meaning go on, twice, and 15 from the third call onwards.
int StopAtThirdCheck() { return ++StopChecks >= 3 ? 15 : 0; }

TEST(FileRange, ACopyAskedToStopEndsBetweenTwoPieces) {
  TScratchDir Dir;
  const int64_t MiB = 1 << 20;
  WriteAll(Dir / "block", std::string(static_cast<size_t>(3 * MiB), 'x'));
  const auto File = TFileHandle::Open(Dir / "block");
  StopChecks = 0;
  SetCopyStopCheck(StopAtThirdCheck);
  int Result = 0;
  {
    TFileStream Out(Dir / "copy", TFileStream::fmCreate);
    Result = CopyRangeTo(TFileRange{File, 0, 3 * MiB}, Out.Handle());
  }
  // The check is set process-wide and the counter is already at 3, so left in place it would stop
  // copies made by later tests.
  SetCopyStopCheck(nullptr);
  EXPECT_EQ(Result, ECANCELED);
  EXPECT_EQ(StopChecks, 3);
  // The first two checks each let a piece through and the third ends the copy, so two pieces of
  // 256 KiB are there out of 3 MiB.
  EXPECT_EQ(std::filesystem::file_size(Dir / "copy"), uint64_t(512 << 10));
  EXPECT_TRUE(File->RangeCrcs().empty());
}

// Read from a file, a binary value stays there: what the components get is
// a stream over the file, and writing the data again copies it across.
TEST(DesignData, BinaryValuesFromAFileStayInTheFile) {
  TScratchDir Dir;
  const std::string Big(3 << 20, 'b');
  TDesignData D;
  D.FindOrAdd("C").Properties = {{"Blob", TDesignValue::Binary(Big)}, {"Name", TDesignValue::String("n")}};
  WriteAll(Dir / "block", D.Serialize());
  const auto File = TFileHandle::Open(Dir / "block");
  TDesignData Back = TDesignData::Parse(TFileRange{File, 0, File->Size()});
  const TDesignValue& Blob = Back.Find("C")->Find("Blob")->Value;
  // A value left in the file has Range set and Bytes empty; one held in memory carries its content
  // in Bytes.
  ASSERT_TRUE(Blob.Range.has_value());
  EXPECT_TRUE(Blob.Bytes.empty());
  EXPECT_EQ(BytesOf(*Blob.Range), Big);
  EXPECT_EQ(Back.Find("C")->Find("Name")->Value.AsString(), "n");
  EXPECT_EQ(Back.Serialize(), D.Serialize());
  // A produced value gets its length once its bytes are out.
  TDesignData P;
  // The callback writes straight into the output, so the size is unknown until it returns. The
  // result must still equal the form whose length was known from the start.
  P.FindOrAdd("C").Properties = {{"Blob", TDesignValue::Binary([&](TStream& S) {
                                   S.WriteBuffer(Big.data(), static_cast<int64_t>(Big.size()));
                                 })},
                                 {"Name", TDesignValue::String("n")}};
  EXPECT_EQ(P.Serialize(), D.Serialize());
}

TEST(DesignData, RoundTripKeepsEveryValueAndItsType) {
  TDesignData D;
  // The explicit length 3 is needed because the text starts with a NUL, which would otherwise end
  // it at once.
  D.FindOrAdd("FileStorage").Properties = {{"StoredData", TDesignValue::Binary(std::string("\0\1\2", 3))},
                                           {"AutoExtract.Enabled", TDesignValue::Boolean(true)}};
  D.FindOrAdd("btnInstall").Properties = {{"Caption", TDesignValue::String("Install")},
                                          {"Top", TDesignValue::Int32(-25)}};
  TDesignData Back = TDesignData::Parse(D.Serialize());
  EXPECT_EQ(Back.Serialize(), D.Serialize());
  EXPECT_EQ(Back.Find("btnInstall")->Find("Top")->Value.AsInt32(), -25);
  EXPECT_TRUE(Back.Find("FileStorage")->Find("AutoExtract.Enabled")->Value.AsBoolean());
  // Asking for a value as another type throws; a string is not converted to a number.
  EXPECT_THROW(Back.Find("btnInstall")->Find("Caption")->Value.AsInt32(), EPayloadError);
}

TEST(DesignData, DamagedBlocksAreRefused) {
  TDesignData D;
  D.FindOrAdd("C").Properties = {{"P", TDesignValue::String("value")}};
  const std::string Good = D.Serialize();
  std::string BadTag = Good;
  // The sum walks the format: magic 4, component count 4, name length 4, "C" 1, property count 4,
  // name length 4, "P" 1. That puts the value's tag at offset 22, followed by an 8-byte length and
  // the 5 bytes of "value", the 13 bytes that the case with the overlong length replaces.
  BadTag[4 + 4 + 4 + 1 + 4 + 4 + 1] = 9;
  const struct { const char* Fault; std::string Bytes; } Cases[] = {
      {"wrong magic", "XXXX" + Good.substr(4)},
      {"cut short", Good.substr(0, Good.size() - 1)},
      {"trailing bytes", Good + "x"},
      {"unknown value tag", BadTag},
      {"empty", ""},
      {"a value length past the end", Good.substr(0, Good.size() - 13) + std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8) + "value"},
      {"a component count with nothing behind it", std::string("MID2\xff\xff\xff\xff", 8)},
  };
  for (const auto& C : Cases) EXPECT_THROW(TDesignData::Parse(C.Bytes), EPayloadError) << C.Fault;
}

}  // namespace
