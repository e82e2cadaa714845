// bass.dll as a Windows program loads it (LoadLibrary, stdcall entry
// points), under Wine: the version, and initialisation through waveOut,
// which fails with the driver error where the system has no output device.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <string>

#include "DynamicLibrary.h"
#include "audio/bass.h"

namespace {

struct Bass {
  decltype(&BASS_GetVersion) GetVersion;
  decltype(&BASS_Init) Init;
  decltype(&BASS_Free) Free;
  decltype(&BASS_ErrorGetCode) ErrorGetCode;
  decltype(&BASS_GetDeviceDescription) GetDeviceDescription;
  decltype(&BASS_GetInfo) GetInfo;
};

const Bass& Library() {
  static const Bass B = [] {
    void* H = LoadTestLibrary(std::string(SUPPORT_FILES_DIR) + "/bass.dll");
    return Bass{reinterpret_cast<decltype(&BASS_GetVersion)>(FindTestSymbol(H, "BASS_GetVersion")),
                reinterpret_cast<decltype(&BASS_Init)>(FindTestSymbol(H, "BASS_Init")),
                reinterpret_cast<decltype(&BASS_Free)>(FindTestSymbol(H, "BASS_Free")),
                reinterpret_cast<decltype(&BASS_ErrorGetCode)>(FindTestSymbol(H, "BASS_ErrorGetCode")),
                reinterpret_cast<decltype(&BASS_GetDeviceDescription)>(FindTestSymbol(H, "BASS_GetDeviceDescription")),
                reinterpret_cast<decltype(&BASS_GetInfo)>(FindTestSymbol(H, "BASS_GetInfo"))};
  }();
  return B;
}

TEST(BassWindows, ReportsVersionOneOne) { EXPECT_EQ(Library().GetVersion(), 65537u); }

TEST(BassWindows, InitPlaysThroughWaveOutOrFailsWithTheDriverError) {
  const Bass& B = Library();
  EXPECT_STREQ(B.GetDeviceDescription(0), "Default output device");
  EXPECT_FALSE(B.Init(-2, 44100, 0, nullptr));
  EXPECT_EQ(B.ErrorGetCode(), BASS_ERROR_DEVICE);
  const UINT Devices = ::waveOutGetNumDevs();
  if (Devices == 0) {
    EXPECT_FALSE(B.Init(-1, 44100, 0, nullptr));
    EXPECT_EQ(B.ErrorGetCode(), BASS_ERROR_DRIVER);
    EXPECT_EQ(B.GetDeviceDescription(1), nullptr);
    EXPECT_EQ(B.ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_FALSE(B.Free());
    EXPECT_EQ(B.ErrorGetCode(), BASS_ERROR_INIT);
    return;
  }
  ASSERT_TRUE(B.Init(-1, 44100, 0, nullptr)) << B.ErrorGetCode();
  BASS_INFO Info{};
  Info.size = sizeof Info;
  ASSERT_TRUE(B.GetInfo(&Info));
  EXPECT_EQ(Info.freq, 44100u);
  EXPECT_EQ(Info.chans, 2u);
  EXPECT_STREQ(Info.driver, "waveOut");
  EXPECT_NE(B.GetDeviceDescription(1), nullptr);
  EXPECT_TRUE(B.Free());
}

}  // namespace
