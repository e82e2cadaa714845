// The binding's rules, with stand-in libraries for what the real one
// cannot do: lack an entry point.

#include "BassTestSupport.h"

#include <dlfcn.h>

namespace {

const std::string kSupport = SUPPORT_FILES_DIR;
const std::string kIncomplete = std::string(FAKE_BASS_DIR) + "/incomplete";

// Whether the library at Path is still mapped into the process.
bool Mapped(const std::string& Path) {
  // RTLD_NOLOAD finds the library only if it is already in the process, but a hit still adds a
  // reference; without the dlclose below, this check itself would keep the library mapped.
  void* Handle = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (Handle) ::dlclose(Handle);
  return Handle != nullptr;
}

// The binding is shared by the whole process, so each case has to leave it unbound, even when an
// ASSERT ends it early; a leftover binding would make the next load answer true untried.
struct Binding : ::testing::Test {
  void TearDown() override { UnloadBassLibrary(); }
};

TEST_F(Binding, ASecondLoadAnswersTrueWithoutLoadingAgain) {
  ASSERT_TRUE(LoadBassLibrary(kSupport, "bass.dll"));
  const auto Version = B::BASS_GetVersion;
  // Neither of these could succeed if it were tried, so true shows that the arguments are ignored
  // while a library is bound.
  EXPECT_TRUE(LoadBassLibrary(kIncomplete, "bass.dll"));
  EXPECT_TRUE(LoadBassLibrary("/no/such/folder", "none.dll"));
  EXPECT_EQ(B::BASS_GetVersion, Version);
  EXPECT_FALSE(Mapped(kIncomplete + "/bass.dll"));
  // 65537 is 1 * 65536 + 1, version 1.1.
  EXPECT_EQ(B::BASS_GetVersion(), 65537u);
}

TEST_F(Binding, TheFolderMayEndInASeparatorOrNot) {
  for (const std::string& Folder : {kSupport, kSupport + "/"}) {
    SCOPED_TRACE(Folder);
    ASSERT_TRUE(LoadBassLibrary(Folder, "bass.dll"));
    EXPECT_EQ(B::BASS_GetVersion(), 65537u);
    // Without this, the second pass would find the library bound and never try the other spelling
    // of the folder.
    UnloadBassLibrary();
  }
}

TEST_F(Binding, ALibraryLackingOneEntryPointIsReleasedAndNotBound) {
  EXPECT_FALSE(LoadBassLibrary(kIncomplete, "bass.dll"));
  EXPECT_FALSE(BassLibraryLoaded());
  EXPECT_FALSE(Mapped(kIncomplete + "/bass.dll"));
  // Every pointer filled before the missing one was found is forgotten.
  EXPECT_EQ(B::BASS_GetVersion, nullptr);
  EXPECT_EQ(B::BASS_FXSetParameters, nullptr);
  // The failed load must not block a later one, even under the same file name.
  ASSERT_TRUE(LoadBassLibrary(kSupport, "bass.dll"));
}

TEST_F(Binding, NothingToLoadFails) {
  const struct { const char* Fault; std::string Folder, Name; } Cases[] = {
      {"empty folder", "", "bass.dll"},
      {"missing file", kSupport, "none.dll"},
      {"not a library", kSupport, "Freaky1.xm"},
  };
  for (const auto& C : Cases) {
    EXPECT_FALSE(LoadBassLibrary(C.Folder, C.Name)) << C.Fault;
    EXPECT_FALSE(BassLibraryLoaded()) << C.Fault;
  }
}

TEST_F(Binding, UnloadFreesTheLibraryOnceAndReleasesIt) {
  UnloadBassLibrary();  // unbound: nothing happens
  EXPECT_FALSE(BassLibraryLoaded());
  EXPECT_EQ(B::BASS_Free, nullptr);

  TScratchDir Scratch;
  const std::string Calls = Scratch / "calls";
  ::setenv("FAKE_BASS_CALLS", Calls.c_str(), 1);
  const std::string Fake = std::string(FAKE_BASS_DIR) + "/counting";
  ASSERT_TRUE(LoadBassLibrary(Fake, "bass.dll"));
  UnloadBassLibrary();
  // The whole text is compared, so a second BASS_Free, or a BASS_GetVersion made while loading,
  // would fail here too.
  EXPECT_EQ(ReadAll(Calls), "BASS_Free\n");
  EXPECT_FALSE(BassLibraryLoaded());
  EXPECT_FALSE(Mapped(Fake + "/bass.dll"));
  EXPECT_EQ(B::BASS_Free, nullptr);
}

}  // namespace
