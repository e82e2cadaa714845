// A run-time library is bound whole or not at all, and a library that
// cannot be bound says why in the loader's words, naming the file: the
// installer shows that reason after its own sentence. Each case is a real
// file: a library lacking one entry point, one cut short (which the
// dynamic loader itself would answer with SIGBUS), text, a FIFO, none.

#include "TestUtils.h"
#include "platform/LibraryLoader.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const std::string kPartial = std::string(PARTIAL_LIBRARY_DIR) + "/partial.so";

using TFunction = int();

struct TSlots {
  TFunction* First = nullptr;
  TFunction* Second = nullptr;
  TFunction* Third = nullptr;
};

TEST(LibraryLoader, BindsEveryEntryPointOrNone) {
  TScratchDir Dir;
  std::filesystem::copy_file(kPartial, Dir / "whole.so");
  const std::string Bytes = ReadAll(kPartial);
  WriteAll(Dir / "cut.so", Bytes.substr(0, Bytes.size() / 2));
  WriteAll(Dir / "text.so", "this is no library");
  ASSERT_EQ(::mkfifo((Dir / "fifo.so").c_str(), 0600), 0);

  const struct { const char* Fault; const char* Name; std::string Reason; } Cases[] = {
      {"one entry point missing", "whole.so", Dir / "whole.so lacks the entry point third"},
      {"cut short inside its segments", "cut.so", Dir / "cut.so: the file is cut short"},
      {"no library at all", "text.so", Dir / "text.so: "},
      {"a FIFO in the library's place", "fifo.so", Dir / "fifo.so: not a regular file"},
      {"no file", "missing.so", Dir / "missing.so: "},
  };
  for (const auto& C : Cases) {
    TLibrary Library;
    TSlots Slots;
    EXPECT_FALSE(Library.Load(Dir.Path, C.Name,
                              {EntryPoint("first", Slots.First), EntryPoint("second", Slots.Second),
                               EntryPoint("third", Slots.Third)}))
        << C.Fault;
    EXPECT_FALSE(Library.Loaded()) << C.Fault;
    EXPECT_EQ(Slots.First, nullptr) << C.Fault << ": bound before the missing one was found";
    EXPECT_EQ(Slots.Second, nullptr) << C.Fault;
    EXPECT_EQ(Library.LastError().rfind(C.Reason, 0), 0u) << C.Fault << ": " << Library.LastError();
  }

  TLibrary Library;
  TSlots Slots;
  ASSERT_TRUE(Library.Load(Dir.Path, "whole.so", {EntryPoint("first", Slots.First), EntryPoint("second", Slots.Second)}))
      << Library.LastError();
  EXPECT_EQ(Library.LastError(), "");
  ASSERT_NE(Slots.First, nullptr);
  ASSERT_NE(Slots.Second, nullptr);
  EXPECT_EQ(Slots.First() + Slots.Second(), 3);
}

TEST(LibraryLoader, TheReasonFollowsTheSentence) {
  EXPECT_EQ(WithLoadReason("Unable to load Unrar.Dll...", "/s/UnRAR.dll: file too short"),
            "Unable to load Unrar.Dll... (/s/UnRAR.dll: file too short)");
  EXPECT_EQ(WithLoadReason("Unable to load Unrar.Dll...", ""), "Unable to load Unrar.Dll...");
}

}  // namespace
