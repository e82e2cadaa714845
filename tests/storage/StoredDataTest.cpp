// The stored-data stream: layout, round trips, damaged input, and the
// storage's records.

#include "TestUtils.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"
#include "storage/acFileStorage.h"

#include <gtest/gtest.h>

namespace {

// Builds a 32-bit number as the stream holds it, lowest byte first, whatever the byte order of the
// machine. The shift is done on the unsigned value, so a negative length keeps its bit pattern:
// 100 gives the bytes 100, 0, 0, 0 and -1 gives four bytes of 255.
std::string Int32(int32_t V) {
  std::string S(4, '\0');
  for (int I = 0; I < 4; ++I) S[I] = static_cast<char>(static_cast<uint32_t>(V) >> (8 * I));
  return S;
}

// Both lengths come from the strings themselves, so a record made here is always well formed;
// damaged ones are put together by hand from Int32. Record("a", "xy") takes 4 + 1 + 4 + 2 = 11
// bytes.
std::string Record(const std::string& Name, const std::string& Data) {
  return Int32(static_cast<int32_t>(Name.size())) + Name + Int32(static_cast<int32_t>(Data.size())) + Data;
}

// N and DataSize are written as given and not worked out from Records, which lets a test make the
// header disagree with what follows it.
std::string Stream(int32_t N, int32_t DataSize, const std::string& Records) {
  return Int32(N) + Int32(DataSize) + Records;
}

std::string Write(const TacFileStorage& S) {
  TMemoryStream Out;
  S.WriteStoredData(Out);
  return Out.Bytes();
}

void Read(TacFileStorage& S, const std::string& Bytes) {
  TMemoryStream In(Bytes);
  S.ReadStoredData(In);
}

TEST(StoredDataStream, EmptyStorageIsTheEightByteHeader) {
  TacFileStorage S(nullptr);
  EXPECT_EQ(Write(S), Stream(0, 0, ""));
  Read(S, Stream(0, 0, ""));
  EXPECT_TRUE(S.Files().empty());
  EXPECT_EQ(S.Count(), 0);
}

TEST(StoredDataStream, EmptyNameAndEmptyDataSurviveTheRoundTrip) {
  const std::string Bytes = Stream(2, 3, Record("", "abc") + Record("empty.txt", ""));
  TacFileStorage S(nullptr);
  Read(S, Bytes);
  ASSERT_EQ(S.Files().size(), 2u);
  EXPECT_EQ(S.Files()[0]->Name, "");
  EXPECT_EQ(S.Files()[1]->Size, 0);
  EXPECT_EQ(Write(S), Bytes);
}

// Count comes from the header and not from the list, so it stays at -3 while Files is empty.
TEST(StoredDataStream, NegativeCountReadsNoRecords) {
  TacFileStorage S(nullptr);
  Read(S, Stream(-3, 0, ""));
  EXPECT_TRUE(S.Files().empty());
  EXPECT_EQ(S.Count(), -3);
}

// The first header claims 999 bytes for a record of two and is still accepted. The second read
// adds its record behind the first but replaces the header's values, so DataSize ends at 5 and is
// neither a sum nor a recount.
TEST(StoredDataStream, DataSizeIsTakenAsReadAndReadingAppends) {
  TacFileStorage S(nullptr);
  Read(S, Stream(1, 999, Record("a", "xy")));
  Read(S, Stream(1, 5, Record("b", "z")));
  EXPECT_EQ(S.DataSize(), 5);
  ASSERT_EQ(S.Files().size(), 2u);
  EXPECT_EQ(S.Files()[1]->Name, "b");
}

TEST(StoredDataStream, AssignedCountAndDataSizeAreIgnored) {
  TacFileStorage S(nullptr);
  Read(S, Stream(1, 2, Record("a", "xy")));
  S.SetCount(40);
  S.SetDataSize(41);
  EXPECT_EQ(S.Count(), 1);
  EXPECT_EQ(S.DataSize(), 2);
}

// After both reads Files holds a and b, but the count is the second header's 1. Writing therefore
// stops after a, under a data size of 1 although a carries two bytes.
TEST(StoredDataStream, WritingTakesCountRecordsFromTheFront) {
  TacFileStorage S(nullptr);
  Read(S, Stream(1, 2, Record("a", "xy")));
  Read(S, Stream(1, 1, Record("b", "z")));
  EXPECT_EQ(Write(S), Stream(1, 1, Record("a", "xy")));
}

// Damaged streams: every length that runs past the end is refused and
// nothing of the stream is taken over.
TEST(StoredDataStream, LengthsRunningPastTheEndAreRejected) {
  // The three-byte header needs its explicit length, since a plain C string would end at the first
  // zero byte. In the last case the first record is whole and only the second is cut, which shows
  // that records already read are dropped as well.
  const struct {
    const char* Fault;
    std::string Bytes;
  } Cases[] = {
      {"header cut short", std::string("\1\0\0", 3)},
      {"record missing", Stream(1, 0, "")},
      {"name length past end", Stream(1, 0, Int32(100) + "ab")},
      {"negative name length", Stream(1, 0, Int32(-1) + "ab")},
      {"data size past end", Stream(1, 10, Int32(1) + "a" + Int32(10) + "abc")},
      {"negative data size", Stream(1, 0, Int32(1) + "a" + Int32(-5))},
      {"huge data size", Stream(1, 0, Int32(1) + "a" + Int32(0x7FFFFFFF) + "abc")},
      {"second record cut", Stream(2, 3, Record("a", "abc") + Int32(4) + "bc")},
  };
  for (const auto& C : Cases) {
    // A fresh storage for each case, so that an empty list and a zero count can only mean that
    // this stream left nothing behind.
    TacFileStorage S(nullptr);
    TMemoryStream In(C.Bytes);
    EXPECT_THROW(S.ReadStoredData(In), EReadError) << C.Fault;
    EXPECT_TRUE(S.Files().empty()) << C.Fault;
    EXPECT_EQ(S.Count(), 0) << C.Fault;
  }
}

TEST(StoredDataStream, TheInstallersSixFilesRoundTripByteForByte) {
  const char* Names[] = {"bass.dll", "MainBack.JPG", "UnRAR.dll", "Freaky1.xm", "UNACEV2.DLL", "installer.ini"};
  TacFileStorage S(nullptr);
  int64_t Expected = 8;
  int32_t DataSize = 0;
  for (const char* Name : Names) {
    auto F = std::make_unique<TStoredFile>();
    ASSERT_TRUE(F->LoadFromFile(std::string(SUPPORT_FILES_DIR) + "/" + Name)) << Name;
    ASSERT_EQ(F->Name, Name);
    // A record costs two four-byte lengths besides its name and data. The sums must be taken
    // before Add, because F is moved away there.
    Expected += 8 + F->Name.size() + F->Size;
    DataSize += F->Size;
    S.Add(std::move(F));
  }
  const std::string Bytes = Write(S);
  ASSERT_EQ(static_cast<int64_t>(Bytes.size()), Expected);
  EXPECT_EQ(Bytes.substr(0, 8), Int32(6) + Int32(DataSize));
  // The first record starts right after the eight-byte header: four length bytes and the eight
  // letters of the name make the 12 bytes compared.
  EXPECT_EQ(Bytes.substr(8, 12), Int32(8) + "bass.dll");

  TacFileStorage Back(nullptr);
  Read(Back, Bytes);
  ASSERT_EQ(Back.Count(), 6);
  for (int I = 0; I < 6; ++I) {
    EXPECT_EQ(Back.Files()[I]->Name, Names[I]);
    EXPECT_EQ(Back.Files()[I]->Data.Bytes(), ReadAll(std::string(SUPPORT_FILES_DIR) + "/" + Names[I]));
  }
  EXPECT_EQ(Write(Back), Bytes);
}

TEST(StoredFile, LoadFromFileOfAMissingFileTellsTheUserAndKeepsTheRecord) {
  std::string Shown, Caption;
  TMsgDlgType Type{};
  // The handler writes to this test's locals by reference, so it has to be taken out again before
  // they go out of scope.
  SetMessageBoxHandler([&](const std::string& T, const std::string& C, TMsgDlgType Ty) {
    Shown = T, Caption = C, Type = Ty;
  });
  TStoredFile F;
  // The record is filled beforehand so that a failed load which cleared or changed it would show.
  F.Size = 2;
  F.Data.WriteBuffer("xy", 2);
  EXPECT_FALSE(F.LoadFromFile("/nonexistent/folder/file.bin"));
  SetMessageBoxHandler(nullptr);
  EXPECT_EQ(Shown, "This file can not be uploaded.");
  EXPECT_EQ(Caption, "File Storage");
  EXPECT_EQ(Type, TMsgDlgType::mtError);
  EXPECT_EQ(F.Size, 2);
  EXPECT_EQ(F.Data.Bytes(), "xy");
}

// The data size runs 4, then 6 with b, then 3 once a shrinks from four bytes to one, then 1
// without b. Replacing leaves the count at 2, and removing a name that is already gone returns
// false and changes neither total.
TEST(StoredFile, EditingKeepsCountAndDataSizeInStep) {
  TacFileStorage S(nullptr);
  auto Make = [](const std::string& Name, const std::string& Data) {
    auto F = std::make_unique<TStoredFile>();
    F->Name = Name;
    F->Size = static_cast<int32_t>(Data.size());
    F->Data.WriteBuffer(Data.data(), F->Size);
    return F;
  };
  S.Add(Make("a", "1234"));
  S.Add(Make("b", "12"));
  S.Replace("a", Make("a", "1"));
  EXPECT_EQ(S.Count(), 2);
  EXPECT_EQ(S.DataSize(), 3);
  EXPECT_TRUE(S.Remove("b"));
  EXPECT_FALSE(S.Remove("b"));
  EXPECT_EQ(S.Count(), 1);
  EXPECT_EQ(S.DataSize(), 1);
  EXPECT_EQ(S.Files()[0]->Data.Bytes(), "1");
}

}  // namespace
