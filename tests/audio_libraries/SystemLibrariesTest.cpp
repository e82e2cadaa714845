// SDL2 and libopenmpt are linked into the audio library: loading it and
// playing music maps neither from the host (where another version, or none,
// may be installed), and the music renders all the same.

#include "TestUtils.h"
#include "audio/Dynamic_Bass09.h"

#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <chrono>
#include <thread>

namespace {

namespace B = Dynamic_Bass09;

const std::string kSupport = SUPPORT_FILES_DIR;
const std::string kModule = kSupport + "/Freaky1.xm";
constexpr int32_t kDefaultDevice = -1;
constexpr uint32_t kRate = 44100;
constexpr int kLevelTries = 200;
constexpr std::chrono::milliseconds kLevelPause{10};

// Asking with RTLD_NOLOAD cannot bring the library in, so the probe never causes what it looks
// for; the reference gained on a hit is given back.
bool Mapped(const char* SoName) {
  void* Handle = ::dlopen(SoName, RTLD_NOW | RTLD_NOLOAD);
  if (Handle) ::dlclose(Handle);
  return Handle != nullptr;
}

struct SystemLibraries : ::testing::Test {
  void SetUp() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void TearDown() override {
    B::BASS_Free();
    UnloadBassLibrary();
  }
};

TEST_F(SystemLibraries, MusicPlaysWithoutTheHostsCopies) {
  for (const char* Name : {"libSDL2-2.0.so.0", "libopenmpt.so.0"})
    ASSERT_FALSE(Mapped(Name)) << "the test process itself links " << Name;
  ASSERT_TRUE(LoadBassLibrary(kSupport, "bass.dll"));
  EXPECT_EQ(B::BASS_GetVersion(), 65537u);
  ASSERT_TRUE(B::BASS_Init(kDefaultDevice, kRate, 0, nullptr)) << B::BASS_ErrorGetCode();
  ASSERT_TRUE(B::BASS_Start()) << B::BASS_ErrorGetCode();
  const uint32_t Music = B::BASS_MusicLoad(0, kModule.c_str(), 0, 0, 0);
  ASSERT_NE(Music, 0u) << B::BASS_ErrorGetCode();
  ASSERT_TRUE(B::BASS_MusicPlay(Music)) << B::BASS_ErrorGetCode();
  // Rendered: the module's sound reaches the output (SDL's dummy driver
  // still pulls it), not silence.
  uint32_t Level = 0;
  for (int Tries = 0; Tries < kLevelTries && Level == 0; ++Tries) {
    Level = B::BASS_ChannelGetLevel(Music);
    if (Level == 0) std::this_thread::sleep_for(kLevelPause);
  }
  EXPECT_NE(Level, 0u) << "no sound was rendered";
  for (const char* Name : {"libSDL2-2.0.so.0", "libopenmpt.so.0"})
    EXPECT_FALSE(Mapped(Name)) << Name << " was loaded from the host";
  B::BASS_MusicFree(Music);
}

}  // namespace
