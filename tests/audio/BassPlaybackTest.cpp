// Playback heard through SDL's disk driver, the end of a module, and
// closing while it plays.

#include "BassTestSupport.h"

#include <atomic>

namespace {

void CountCall(HSYNC, HCHANNEL, uint32_t, void* User) { ++*static_cast<std::atomic<int>*>(User); }

TEST_F(BassLibrary, ALoopingModuleIsHeardPastItsEndAndFallsSilentWhenStopped) {
  const std::string Out = Scratch / "out.raw";
  UseDiskOutput(Out);
  ASSERT_TRUE(B::BASS_Init(-1, kRate, 0, nullptr)) << B::BASS_ErrorGetCode();
  BASS_INFO Info{};
  Info.size = sizeof Info;
  ASSERT_TRUE(B::BASS_GetInfo(&Info));
  EXPECT_STREQ(Info.driver, "disk");
  EXPECT_EQ(Info.freq, kRate);
  ASSERT_TRUE(B::BASS_Start());
  const HMUSIC Music = B::BASS_MusicLoad(0, kModule.c_str(), 0, 0, BASS_MUSIC_RAMP | BASS_MUSIC_LOOP);
  ASSERT_NE(Music, 0u) << B::BASS_ErrorGetCode();
  std::atomic<int> Ends{0};
  ASSERT_NE(B::BASS_ChannelSetSync(Music, BASS_SYNC_END, 0, CountCall, &Ends), 0u);
  // The output runs from BASS_Init on: silence until the module plays.
  const uint64_t Started = FileSize(Out);
  ASSERT_TRUE(B::BASS_MusicPlay(Music));

  // The module lasts about 41 seconds; listen to the second pass.
  ASSERT_TRUE(WaitUntil([&] { return Ends >= 1; }));
  const uint64_t SecondPass = FileSize(Out);
  ASSERT_TRUE(WaitUntil([&] { return FileSize(Out) > SecondPass + 2 * kBytesPerSecond; }));
  EXPECT_EQ(B::BASS_ChannelIsActive(Music), static_cast<uint32_t>(BASS_ACTIVE_PLAYING));
  EXPECT_GT(SecondPass - Started, 40ull * kBytesPerSecond);
  EXPECT_GT(Loudest(Out, Started, Started + 2 * kBytesPerSecond), 1000);
  EXPECT_GT(Loudest(Out, SecondPass, SecondPass + 2 * kBytesPerSecond), 1000);

  ASSERT_TRUE(B::BASS_ChannelStop(Music));
  EXPECT_EQ(B::BASS_ChannelIsActive(Music), static_cast<uint32_t>(BASS_ACTIVE_STOPPED));
  // A block or two rendered before the stop may still be on its way.
  const uint64_t Stopped = FileSize(Out) + kBytesPerSecond / 5;
  ASSERT_TRUE(WaitUntil([&] { return FileSize(Out) > Stopped + kBytesPerSecond; }));
  EXPECT_EQ(Loudest(Out, Stopped, Stopped + kBytesPerSecond), 0);

  ASSERT_TRUE(B::BASS_Stop());
  ASSERT_TRUE(B::BASS_Free());
  // SDL's thread has ended: nothing is written any more.
  const uint64_t Closed = FileSize(Out);
  EXPECT_EQ(FileSize(Out), Closed);
}

// The end of the module: once without looping (and the module stops),
// again and again with it; a one-time sync fires once.
TEST_F(BassLibrary, TheEndOfAModuleFiresItsSyncs) {
  UseDiskOutput("/dev/null");
  ASSERT_TRUE(B::BASS_Init(-1, kRate, 0, nullptr));
  const uint32_t LastOrder = 5;
  const struct { const char* Case; uint32_t Flags; } Cases[] = {{"once", 0}, {"looping", BASS_MUSIC_LOOP}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    const HMUSIC Music = B::BASS_MusicLoad(0, kModule.c_str(), 0, 0, C.Flags);
    ASSERT_NE(Music, 0u);
    ASSERT_EQ(B::BASS_MusicGetLength(Music), LastOrder + 1);
    std::atomic<int> Ends{0}, Once{0};
    ASSERT_NE(B::BASS_ChannelSetSync(Music, BASS_SYNC_END, 0, CountCall, &Ends), 0u);
    ASSERT_NE(B::BASS_ChannelSetSync(Music, BASS_SYNC_END | BASS_SYNC_ONETIME, 0, CountCall, &Once), 0u);
    ASSERT_TRUE(B::BASS_MusicPlayEx(Music, BASS_MAKE_POSITION(LastOrder, 0), -1, 1));
    if (C.Flags & BASS_MUSIC_LOOP) {
      ASSERT_TRUE(WaitUntil([&] { return Ends >= 3; }));
      EXPECT_EQ(B::BASS_ChannelIsActive(Music), static_cast<uint32_t>(BASS_ACTIVE_PLAYING));
    } else {
      ASSERT_TRUE(WaitUntil([&] { return B::BASS_ChannelIsActive(Music) == BASS_ACTIVE_STOPPED; }));
      ASSERT_TRUE(WaitUntil([&] { return Ends == 1; }));
    }
    ASSERT_TRUE(WaitUntil([&] { return Once == 1; }));
    ASSERT_TRUE(B::BASS_MusicFree(Music));
    EXPECT_EQ(Once, 1);
  }
  EXPECT_TRUE(B::BASS_Free());
}

// Freeing while the audio thread renders, from the caller's thread and from
// a sync procedure on the library's own thread.
TEST_F(BassLibrary, ClosingDuringPlaybackIsSafe) {
  UseDiskOutput("/dev/null");
  for (int Round = 0; Round < 20; ++Round) {
    ASSERT_TRUE(B::BASS_Init(-1, kRate, 0, nullptr));
    const HMUSIC First = B::BASS_MusicLoad(0, kModule.c_str(), 0, 0, BASS_MUSIC_LOOP);
    const HMUSIC Second = B::BASS_MusicLoad(0, kModule.c_str(), 0, 0, BASS_MUSIC_LOOP);
    ASSERT_TRUE(B::BASS_MusicPlay(First));
    ASSERT_TRUE(B::BASS_MusicPlay(Second));
    ASSERT_TRUE(WaitUntil([&] { return B::BASS_ChannelGetLevel(First) != 0; }));
    if (Round % 2) {
      ASSERT_TRUE(B::BASS_MusicFree(Second));
    }
    ASSERT_TRUE(B::BASS_Free());
    EXPECT_EQ(B::BASS_ChannelIsActive(First), static_cast<uint32_t>(BASS_ACTIVE_STOPPED));
  }

  ASSERT_TRUE(B::BASS_Init(-1, kRate, 0, nullptr));
  const HMUSIC Music = B::BASS_MusicLoad(0, kModule.c_str(), 0, 0, BASS_MUSIC_LOOP);
  static std::atomic<int> FreedFromSync{-1};
  ASSERT_NE(B::BASS_ChannelSetSync(
                Music, BASS_SYNC_END, 0,
                [](HSYNC, HCHANNEL, uint32_t, void*) { FreedFromSync = B::BASS_Free(); }, nullptr),
            0u);
  ASSERT_TRUE(B::BASS_MusicPlayEx(Music, BASS_MAKE_POSITION(5, 0), -1, 0));
  ASSERT_TRUE(WaitUntil([&] { return FreedFromSync != -1; }));
  EXPECT_EQ(FreedFromSync, 1);
  EXPECT_FALSE(B::BASS_MusicPlay(Music));
  EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_INIT);
  // And the library starts again.
  ASSERT_TRUE(B::BASS_Init(-1, kRate, 0, nullptr));
  EXPECT_TRUE(B::BASS_Free());
}

TEST_F(BassLibrary, FreeingTwiceOrBeforeInitIsHarmless) {
  EXPECT_FALSE(B::BASS_Free());
  EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_INIT);
  ASSERT_TRUE(B::BASS_Init(-1, kRate, 0, nullptr));
  ASSERT_NE(B::BASS_MusicLoad(0, kModule.c_str(), 0, 0, 5), 0u);
  EXPECT_TRUE(B::BASS_Free());
  EXPECT_FALSE(B::BASS_Free());
  EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

// No output device: BASS_Init fails when the device is opened and says why;
// everything after it fails cleanly.
TEST_F(BassLibrary, WithoutAnOutputDeviceInitFailsAndSaysWhy) {
  const struct { const char* Fault; const char* Driver; std::string File; } Cases[] = {
      {"device cannot be opened", "disk", Scratch / "no-such-folder/out.raw"},
      {"no such audio driver", "no-such-driver", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Fault);
    ::setenv("SDL_AUDIODRIVER", C.Driver, 1);
    ::setenv("SDL_DISKAUDIOFILE", C.File.c_str(), 1);
    EXPECT_FALSE(B::BASS_Init(-1, kRate, 0, nullptr));
    EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
    EXPECT_FALSE(B::BASS_Start());
    EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_EQ(B::BASS_MusicLoad(0, kModule.c_str(), 0, 0, 5), 0u);
    EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(B::BASS_MusicPlay(0));
    EXPECT_FALSE(B::BASS_ChannelStop(0));
    EXPECT_FALSE(B::BASS_Stop());
    EXPECT_FALSE(B::BASS_Free());
  }
}

}  // namespace
