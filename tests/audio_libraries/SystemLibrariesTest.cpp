// SDL2 and libopenmpt are opened when the music first needs them, not with
// the audio library; a machine without one of them gets the library's error
// code for it, never a library that fails to load.

#include "TestUtils.h"
#include "audio/Dynamic_Bass09.h"

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

namespace B = Dynamic_Bass09;

// Asks the dynamic linker which libraries are mapped as the audio library is loaded, opened with
// BASS_Init and given a module, to show that SDL2 comes with the first of these calls that needs
// it and libopenmpt with the module. The other cases load builds that cannot find one of the two
// and read the error code straight after the failing call. Mapped libraries belong to the whole
// process, so the first case needs one where neither has been opened yet.
const std::string kSupport = SUPPORT_FILES_DIR;
const std::string kModule = kSupport + "/Freaky1.xm";
const std::string kMissing = MISSING_LIBRARY_DIR;
const char kSdlLibrary[] = "libSDL2-2.0.so.0";
const char kOpenmptLibrary[] = "libopenmpt.so.0";
constexpr int32_t kDefaultDevice = -1;
constexpr uint32_t kRate = 44100;
constexpr uint32_t kFirstNamedDevice = 1;

// Asking with RTLD_NOLOAD cannot bring the library in, so the probe never causes what it looks
// for; the reference gained on a hit is given back.
bool Mapped(const char* SoName) {
  void* Handle = ::dlopen(SoName, RTLD_NOW | RTLD_NOLOAD);
  if (Handle) ::dlclose(Handle);
  return Handle != nullptr;
}

std::string FileBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

struct SystemLibraries : ::testing::Test {
  // The dummy driver lets BASS_Init open an output on a machine without sound hardware.
  void SetUp() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void TearDown() override { UnloadBassLibrary(); }
};

TEST_F(SystemLibraries, LoadingTheLibraryLeavesThemForTheFirstMusic) {
  ASSERT_FALSE(Mapped(kSdlLibrary)) << "the test process itself links SDL2";
  ASSERT_FALSE(Mapped(kOpenmptLibrary)) << "the test process itself links libopenmpt";
  ASSERT_TRUE(LoadBassLibrary(kSupport, "bass.dll"));
  EXPECT_EQ(B::BASS_GetVersion(), 65537u);
  EXPECT_FALSE(Mapped(kSdlLibrary)) << "SDL2 loaded with the library";
  EXPECT_FALSE(Mapped(kOpenmptLibrary)) << "libopenmpt loaded with the library";

  ASSERT_TRUE(B::BASS_Init(kDefaultDevice, kRate, 0, nullptr)) << B::BASS_ErrorGetCode();
  EXPECT_TRUE(Mapped(kSdlLibrary));
  EXPECT_NE(B::BASS_MusicLoad(0, kModule.c_str(), 0, 0, 0), 0u) << B::BASS_ErrorGetCode();
  EXPECT_TRUE(Mapped(kOpenmptLibrary));
}

TEST_F(SystemLibraries, WithoutSdlNoOutputOpensAndTheCodeSaysSo) {
  ASSERT_TRUE(LoadBassLibrary(kMissing + "/sdl", "bass.dll")) << "a missing SDL2 stops the library loading";
  EXPECT_FALSE(B::BASS_Init(kDefaultDevice, kRate, 0, nullptr));
  EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
  // Device names come from SDL2 as well, so this call fails for the same reason and sets the same
  // code.
  EXPECT_EQ(B::BASS_GetDeviceDescription(kFirstNamedDevice), nullptr);
  EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
  // Asked again, the answer is the same.
  EXPECT_FALSE(B::BASS_Init(kDefaultDevice, kRate, 0, nullptr));
  EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
}

TEST_F(SystemLibraries, WithoutOpenmptNoModuleLoadsAndTheCodeSaysSo) {
  ASSERT_TRUE(LoadBassLibrary(kMissing + "/openmpt", "bass.dll")) << "a missing libopenmpt stops the library loading";
  ASSERT_TRUE(B::BASS_Init(kDefaultDevice, kRate, 0, nullptr)) << B::BASS_ErrorGetCode();
  // The second row below points into this string without copying it, so it has to outlive the
  // loop.
  const std::string Bytes = FileBytes(kModule);
  ASSERT_FALSE(Bytes.empty());
  const struct {
    const char* Fault;
    BASS_BOOL Memory;
    const void* Source;
    uint32_t Length;
  } Cases[] = {
      {"a module file loaded without libopenmpt", 0, kModule.c_str(), 0},
      {"a module in memory loaded without libopenmpt", 1, Bytes.data(), static_cast<uint32_t>(Bytes.size())},
  };
  // With Memory 0 the source is a path and the length stays 0; with 1 it is the module's bytes and
  // their count.
  for (const auto& C : Cases) {
    EXPECT_EQ(B::BASS_MusicLoad(C.Memory, C.Source, 0, C.Length, 0), 0u) << C.Fault;
    EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL) << C.Fault;
  }
}

}  // namespace
