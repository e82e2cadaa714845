// bass.dll as a Windows program loads it (LoadLibrary, stdcall entry
// points), under Wine: the version, and initialisation through waveOut,
// which fails with the driver error where the system has no output device.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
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
  decltype(&BASS_MusicLoad) MusicLoad;
  decltype(&BASS_MusicPlay) MusicPlay;
};

const Bass& Library() {
  static const Bass B = [] {
    void* H = LoadTestLibrary(std::string(SUPPORT_FILES_DIR) + "/bass.dll");
    return Bass{reinterpret_cast<decltype(&BASS_GetVersion)>(FindTestSymbol(H, "BASS_GetVersion")),
                reinterpret_cast<decltype(&BASS_Init)>(FindTestSymbol(H, "BASS_Init")),
                reinterpret_cast<decltype(&BASS_Free)>(FindTestSymbol(H, "BASS_Free")),
                reinterpret_cast<decltype(&BASS_ErrorGetCode)>(FindTestSymbol(H, "BASS_ErrorGetCode")),
                reinterpret_cast<decltype(&BASS_GetDeviceDescription)>(FindTestSymbol(H, "BASS_GetDeviceDescription")),
                reinterpret_cast<decltype(&BASS_GetInfo)>(FindTestSymbol(H, "BASS_GetInfo")),
                reinterpret_cast<decltype(&BASS_MusicLoad)>(FindTestSymbol(H, "BASS_MusicLoad")),
                reinterpret_cast<decltype(&BASS_MusicPlay)>(FindTestSymbol(H, "BASS_MusicPlay"))};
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

// A four-channel MOD of one looped square wave held for a whole pattern.
std::string SquareWaveModule() {
  std::string M(20, '\0');  // title
  const int SampleWords = 32;
  for (int I = 0; I < 31; ++I) {
    std::string Header(30, '\0');
    if (I == 0) {
      Header[22] = 0, Header[23] = SampleWords;  // length in words, big-endian
      Header[25] = 64;                            // volume
      Header[28] = 0, Header[29] = SampleWords;  // loop over the whole sample
    }
    M += Header;
  }
  M += static_cast<char>(1);  // song length
  M += static_cast<char>(127);
  M += std::string(128, '\0');  // order: pattern 0
  M += "M.K.";
  std::string Pattern(64 * 4 * 4, '\0');
  // Row 0, channel 0: sample 1, period 428 (C-2).
  Pattern[0] = static_cast<char>((1 & 0xF0) | (428 >> 8));
  Pattern[1] = static_cast<char>(428 & 0xFF);
  Pattern[2] = static_cast<char>((1 & 0x0F) << 4);
  M += Pattern;
  for (int I = 0; I < 2 * SampleWords; ++I) M += static_cast<char>(I < SampleWords ? 100 : -100);
  return M;
}

// The installer's use: a module played through the default device. The
// device is ALSA's file sink under Wine (wine/alsa-file-sink.sh), which
// writes what waveOut was given into INSTALLER_AUDIO_SINK.
TEST(BassWindowsPlayback, ModulePlaysThroughWaveOut) {
  const char* Sink = std::getenv("INSTALLER_AUDIO_SINK");
  if (Sink == nullptr) GTEST_SKIP() << "no recording output device (wine/alsa-file-sink.sh sets one up)";
  const Bass& B = Library();
  ASSERT_TRUE(B.Init(-1, 44100, 0, nullptr)) << B.ErrorGetCode();
  const std::string Module = SquareWaveModule();
  const HMUSIC Music = B.MusicLoad(1, Module.data(), 0, static_cast<uint32_t>(Module.size()), 0);
  ASSERT_NE(Music, 0u) << B.ErrorGetCode();
  ASSERT_TRUE(B.MusicPlay(Music));
  ::Sleep(1500);
  ASSERT_TRUE(B.Free());
  std::ifstream In(std::string("Z:") + Sink, std::ios::binary);
  std::ostringstream Bytes;
  Bytes << In.rdbuf();
  const std::string Raw = Bytes.str();
  // At least half a second of 16-bit stereo, and a tone in it.
  ASSERT_GE(Raw.size(), 44100u * 4 / 2);
  int Peak = 0;
  for (size_t I = 0; I + 1 < Raw.size(); I += 2) {
    const auto Sample = static_cast<int16_t>(static_cast<uint8_t>(Raw[I]) | (static_cast<uint8_t>(Raw[I + 1]) << 8));
    Peak = std::max(Peak, std::abs(static_cast<int>(Sample)));
  }
  EXPECT_GT(Peak, 1000);
}

}  // namespace
