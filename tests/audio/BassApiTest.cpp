// The library's entry points one by one: loading modules from hostile
// input, the calls on a loaded module, handles that are no module, and the
// entry points for what the library does not offer.

#include "BassTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Calls the library through its binding and compares both the return value and the code
// BASS_ErrorGetCode reports afterwards. The fixture binds the library before a test and unloads it
// after, and a test that needs it running calls BASS_Init itself and ends with BASS_Free. Since
// the error code belongs to a recent call, it has to be read before another call can replace it.
// Longer runs of cases are tables walked by a loop, some holding plain arguments, some results,
// some calls put off until the loop reaches them. The version packs two numbers into one: 1 *
// 65536 + 1 = 65537.
TEST_F(BassLibrary, ReportsVersionOneOne) { EXPECT_EQ(B::BASS_GetVersion(), 65537u); }

// The refused calls come first and must leave the library uninitialised, or the good BASS_Init in
// the middle would be turned down as a second one.
TEST_F(BassLibrary, InitRefusesBadArgumentsAndASecondInit) {
  // Device -1 is accepted further down, so the rate of 0 is what is refused here; the next two
  // calls keep a good rate and spoil the device instead.
  EXPECT_FALSE(B::BASS_Init(-1, 0, 0, nullptr));
  EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_FREQ);
  EXPECT_FALSE(B::BASS_Init(-2, kRate, 0, nullptr));
  EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
  EXPECT_FALSE(B::BASS_Init(999, kRate, 0, nullptr));
  EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
  // Every flag bit is set and the last argument is a pointer to no object. Init has to succeed all
  // the same, so it may neither reject unknown flags nor follow that pointer.
  ASSERT_TRUE(B::BASS_Init(-1, kRate, 0xFFFFFFFF, reinterpret_cast<void*>(1)));
  // These arguments would pass on a fresh library, which leaves the earlier success as the one
  // reason to refuse.
  EXPECT_FALSE(B::BASS_Init(-1, kRate, 0, nullptr));
  EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
  EXPECT_TRUE(B::BASS_Free());
}

// One table drives files and memory through BASS_MusicLoad. The strings built first must outlive
// the loop, because the table keeps bare pointers into them.
TEST_F(BassLibrary, ModulesLoadFromAFileStretchOrMemoryAndHostileInputIsRefused) {
  ASSERT_TRUE(B::BASS_Init(-1, kRate, 0, nullptr));
  const std::string Module = ReadAll(kModule);
  // Offsets and lengths are 32 bits wide in the call, so the size is narrowed once here and the
  // table can add 1 to it without a cast.
  const auto Size = static_cast<uint32_t>(Module.size());
  const std::string Junk(1000, 'x');
  const std::string Framed = Scratch / "framed.bin", Text = Scratch / "text.xm", Cut = Scratch / "cut.xm",
                    Empty = Scratch / "empty.xm";
  // The module sits at bytes 1000 to 1000 + Size - 1 with 1000 bytes of filler on either side.
  // Loading from offset 1000 therefore works only if the offset is honoured, and with length 0 the
  // trailing filler is part of the stretch and must be tolerated.
  WriteAll(Framed, Junk + Module + Junk);
  WriteAll(Text, "Extended Module: but not really one at all\n");
  // The first 100 bytes keep the start of a real module, so the loader gets further than with
  // plain text before it finds data missing.
  WriteAll(Cut, Module.substr(0, 100));
  WriteAll(Empty, "");
  // A FIFO without a writer would hold a blocking open() for ever.
  const std::string Fifo = Scratch / "fifo.xm";
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  // Nothing follows the module here: offset 1000 plus Size ends exactly at the end of the buffer,
  // so reading past the stretch would leave the string.
  const std::string InMemory = Junk + Module;

  // Length 0 means the rest of a file, but is refused for memory, whose end the library cannot
  // know. A stretch that does not fit the file is FILEOPEN; one that fits but holds no complete
  // module is FORMAT, as with the empty file. The 32-bit case adds 0xFFFFFFF0 and 0x20 to
  // 0x100000010, which would wrap to 0x10 and look like a stretch inside the file if summed in 32
  // bits.
  const struct { const char* Fault; int Memory; const void* File; uint32_t Offset, Length; int32_t Error; } Cases[] = {
      {"whole file", 0, kModule.c_str(), 0, 0, BASS_OK},
      {"stretch inside a larger file", 0, Framed.c_str(), 1000, Size, BASS_OK},
      {"stretch to the end of a file", 0, Framed.c_str(), 1000, 0, BASS_OK},
      {"from memory", 1, Module.data(), 0, Size, BASS_OK},
      {"from memory past an offset", 1, InMemory.data(), 1000, Size, BASS_OK},
      {"offset past the end of the file", 0, kModule.c_str(), Size + 1, 0, BASS_ERROR_FILEOPEN},
      {"length past the end of the file", 0, kModule.c_str(), 0, Size + 1, BASS_ERROR_FILEOPEN},
      {"offset plus length past 32 bits", 0, kModule.c_str(), 0xFFFFFFF0u, 0x20, BASS_ERROR_FILEOPEN},
      {"stretch cut short of the module", 0, Framed.c_str(), 1000, 100, BASS_ERROR_FORMAT},
      {"missing file", 0, "/no/such/module.xm", 0, 0, BASS_ERROR_FILEOPEN},
      {"a folder", 0, "/", 0, 0, BASS_ERROR_FILEOPEN},
      {"a FIFO", 0, Fifo.c_str(), 0, 0, BASS_ERROR_FILEOPEN},
      {"a device", 0, "/dev/zero", 0, 0, BASS_ERROR_FILEOPEN},
      {"text, not a module", 0, Text.c_str(), 0, 0, BASS_ERROR_FORMAT},
      {"truncated module", 0, Cut.c_str(), 0, 0, BASS_ERROR_FORMAT},
      {"empty file", 0, Empty.c_str(), 0, 0, BASS_ERROR_FORMAT},
      {"empty path", 0, "", 0, 0, BASS_ERROR_FILEOPEN},
      {"no file name", 0, nullptr, 0, 0, BASS_ERROR_ILLPARAM},
      {"memory of length 0", 1, Module.data(), 0, 0, BASS_ERROR_ILLPARAM},
      {"no memory", 1, nullptr, 0, 100, BASS_ERROR_ILLPARAM},
      {"garbage in memory", 1, Junk.data(), 0, 1000, BASS_ERROR_FORMAT},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Fault);
    // The extra high bits must not make the load fail, and ChannelGetFlags below has to hand them
    // back unchanged.
    const HMUSIC Music = B::BASS_MusicLoad(C.Memory, C.File, C.Offset, C.Length, 5 | 0x7F000000);
    // Read before the calls on the module, which may set a code of their own. Successful loads are
    // checked too, and must report BASS_OK.
    EXPECT_EQ(B::BASS_ErrorGetCode(), C.Error);
    if (C.Error != BASS_OK) {
      EXPECT_EQ(Music, 0u);
      continue;
    }
    // An ASSERT, since the checks below mean nothing without a handle.
    ASSERT_NE(Music, 0u);
    EXPECT_STREQ(B::BASS_MusicGetName(Music), "Freaky1");
    // Six orders, numbered 0 to 5. With the title this shows that the right bytes were parsed,
    // whichever way they came in.
    EXPECT_EQ(B::BASS_MusicGetLength(Music), 6u);
    EXPECT_EQ(B::BASS_ChannelGetFlags(Music), 5u | 0x7F000000u);
    EXPECT_EQ(B::BASS_ChannelIsActive(Music), static_cast<uint32_t>(BASS_ACTIVE_STOPPED));
  }
  // The modules loaded above were not freed one by one; BASS_Free has to succeed with them still
  // loaded.
  EXPECT_TRUE(B::BASS_Free());
}

// One module is taken through its states in sequence, so each block relies on the state the block
// before it left behind.
TEST_F(BassLibrary, ChannelCallsOnAModule) {
  // Has to come before BASS_Init, because the driver and its file are picked through environment
  // variables. The sound itself is thrown away.
  UseDiskOutput("/dev/null");
  ASSERT_TRUE(B::BASS_Init(-1, kRate, 0, nullptr));
  // Looping matters because this output runs far faster than real time: without it the module
  // could end by itself between two checks.
  const HMUSIC M = B::BASS_MusicLoad(0, kModule.c_str(), 0, 0, BASS_MUSIC_LOOP);
  ASSERT_NE(M, 0u);
  const auto Active = [&] { return B::BASS_ChannelIsActive(M); };

  // A module that was never started cannot be paused, yet its level is a plain 0 and not an error
  // value.
  EXPECT_FALSE(B::BASS_ChannelPause(M));
  EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_NOPLAY);
  EXPECT_EQ(B::BASS_ChannelGetLevel(M), 0u);
  ASSERT_TRUE(B::BASS_MusicPlay(M));
  EXPECT_EQ(Active(), static_cast<uint32_t>(BASS_ACTIVE_PLAYING));
  // The level appears once the audio thread has rendered something audible, so it is polled for
  // and not read once.
  ASSERT_TRUE(WaitUntil([&] { return B::BASS_ChannelGetLevel(M) != 0; }));
  // 2048 samples of 2 bytes make 4096 bytes, or 1024 stereo frames of 4 bytes. They start as
  // zeros, so a non-zero sample later must come from the call.
  std::vector<int16_t> Data(2 * 1024, 0);
  // Asks for 4099 bytes and gets 4096, because data is handed out in whole 4-byte frames. The
  // buffer holds exactly 4096, so the odd 3 bytes must not be written either.
  EXPECT_EQ(B::BASS_ChannelGetData(M, Data.data(), 4096 + 3), 4096u);
  EXPECT_TRUE(std::any_of(Data.begin(), Data.end(), [](int16_t S) { return S != 0; }));
  // A null buffer is fine as long as nothing is to be written; with 4 bytes asked for it is an
  // error.
  EXPECT_EQ(B::BASS_ChannelGetData(M, nullptr, 0), 0u);
  EXPECT_EQ(B::BASS_ChannelGetData(M, nullptr, 4), BASS_INVALID_VALUE);

  ASSERT_TRUE(B::BASS_ChannelPause(M));
  EXPECT_EQ(Active(), static_cast<uint32_t>(BASS_ACTIVE_PAUSED));
  // Paused counts as silent: the level drops to 0 at once, without waiting for the output.
  EXPECT_EQ(B::BASS_ChannelGetLevel(M), 0u);
  ASSERT_TRUE(B::BASS_ChannelResume(M));
  EXPECT_EQ(Active(), static_cast<uint32_t>(BASS_ACTIVE_PLAYING));
  ASSERT_TRUE(B::BASS_ChannelStop(M));
  EXPECT_EQ(Active(), static_cast<uint32_t>(BASS_ACTIVE_STOPPED));
  // Resume continues a paused module only. After a stop there is nothing to resume, and the module
  // has to be played again.
  EXPECT_FALSE(B::BASS_ChannelResume(M));
  EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_NOPLAY);

  // Positions: order in the low, row (scaled) in the high half.
  ASSERT_TRUE(B::BASS_ChannelSetPosition(M, BASS_MAKE_POSITION(3, 8)));
  // The module is stopped, so the position stays put and can be compared exactly. Row 8 comes back
  // as 8 because the scaler is still 1.
  EXPECT_EQ(B::BASS_ChannelGetPosition(M), BASS_MAKE_POSITION(3, 8));
  ASSERT_TRUE(B::BASS_MusicSetPositionScaler(M, 4));
  // The scaler multiplies the row and leaves the order alone: 8 * 4 = 32, still in order 3.
  EXPECT_EQ(B::BASS_ChannelGetPosition(M), BASS_MAKE_POSITION(3, 32));
  // The module has orders 0 to 5, so 6 is the first one out of range. PlayEx must apply the same
  // limit.
  EXPECT_FALSE(B::BASS_ChannelSetPosition(M, BASS_MAKE_POSITION(6, 0)));
  EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_POSITION);
  EXPECT_FALSE(B::BASS_MusicPlayEx(M, BASS_MAKE_POSITION(6, 0), -1, 0));
  EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_POSITION);
  ASSERT_TRUE(B::BASS_MusicPlayEx(M, BASS_MAKE_POSITION(1, 0), BASS_MUSIC_MONO, 1));
  // Exact equality, so the flags given to PlayEx replace those from the load, BASS_MUSIC_LOOP
  // included, and are not merged with them.
  EXPECT_EQ(B::BASS_ChannelGetFlags(M), static_cast<uint32_t>(BASS_MUSIC_MONO));

  // Attributes, and what is refused.
  ASSERT_TRUE(B::BASS_ChannelSetAttributes(M, 22050, 40, -30));
  uint32_t Freq = 0, Volume = 0;
  int32_t Pan = 0;
  ASSERT_TRUE(B::BASS_ChannelGetAttributes(M, &Freq, &Volume, &Pan));
  EXPECT_EQ(Freq, 22050u);
  EXPECT_EQ(Volume, 40u);
  EXPECT_EQ(Pan, -30);
  // Rate 0 goes back to the module's default, 44100 here, and not to a rate of zero. Reading it
  // back with null for volume and pan shows that a caller may ask for one attribute alone.
  ASSERT_TRUE(B::BASS_ChannelSetAttributes(M, 0, -1, -1));
  ASSERT_TRUE(B::BASS_ChannelGetAttributes(M, &Freq, nullptr, nullptr));
  EXPECT_EQ(Freq, kRate);
  // The calls are wrapped in functions so that each runs inside the loop, with its error code read
  // straight after. Where a row names a limit, its value lies one step beyond: 101 for 100, 257
  // for 256, -2 for -1. A sync returns a handle, so non-zero counts as success. The last row
  // leaves the size field of BASS_INFO at 0, which a caller must fill in before BASS_GetInfo.
  const struct { const char* Fault; std::function<bool()> Succeeds; int32_t Error; } Refused[] = {
      {"rate too low", [&] { return B::BASS_ChannelSetAttributes(M, 99, -1, -1); }, BASS_ERROR_FREQ},
      {"rate too high", [&] { return B::BASS_ChannelSetAttributes(M, 192001, -1, -1); }, BASS_ERROR_FREQ},
      {"volume above 100", [&] { return B::BASS_ChannelSetAttributes(M, -1, 101, -1); }, BASS_ERROR_ILLPARAM},
      {"pan past the right", [&] { return B::BASS_ChannelSetAttributes(M, -1, -1, 101); }, BASS_ERROR_ILLPARAM},
      {"amplification above 100", [&] { return B::BASS_MusicSetAmplify(M, 101); }, BASS_ERROR_ILLPARAM},
      {"separation above 100", [&] { return B::BASS_MusicSetPanSep(M, 101); }, BASS_ERROR_ILLPARAM},
      {"scaler 0", [&] { return B::BASS_MusicSetPositionScaler(M, 0); }, BASS_ERROR_ILLPARAM},
      {"scaler above 256", [&] { return B::BASS_MusicSetPositionScaler(M, 257); }, BASS_ERROR_ILLPARAM},
      {"output volume above 100", [&] { return B::BASS_SetVolume(101); }, BASS_ERROR_ILLPARAM},
      {"global volume below -1", [&] { return B::BASS_SetGlobalVolumes(-2, 0, 0); }, BASS_ERROR_ILLPARAM},
      {"unknown sync type", [&] { return B::BASS_ChannelSetSync(M, 77, 0, nullptr, nullptr) != 0; }, BASS_ERROR_SYNCTYPE},
      {"sync without a procedure", [&] { return B::BASS_ChannelSetSync(M, BASS_SYNC_END, 0, nullptr, nullptr) != 0; },
       BASS_ERROR_ILLPARAM},
      {"info without its size", [] { BASS_INFO I{}; return B::BASS_GetInfo(&I) != 0; }, BASS_ERROR_ILLPARAM},
  };
  for (const auto& R : Refused) {
    EXPECT_FALSE(R.Succeeds()) << R.Fault;
    EXPECT_EQ(B::BASS_ErrorGetCode(), R.Error) << R.Fault;
  }

  // 0 is the low end of both ranges and must be accepted, unlike a position scaler of 0.
  EXPECT_TRUE(B::BASS_MusicSetAmplify(M, 0));
  EXPECT_TRUE(B::BASS_MusicSetPanSep(M, 0));
  // Amplification 0 silences the module.
  ASSERT_TRUE(WaitUntil([&] { return B::BASS_ChannelGetLevel(M) == 0; }));
  EXPECT_TRUE(B::BASS_SetVolume(30));
  EXPECT_EQ(B::BASS_GetVolume(), 30);
  // -1 leaves a volume as it is. Samples therefore still read 100 below, while 20 and 70 arrive in
  // the places they were meant for.
  EXPECT_TRUE(B::BASS_SetGlobalVolumes(20, -1, 70));
  uint32_t MusicVolume = 0, Sample = 0, Stream = 0;
  EXPECT_TRUE(B::BASS_GetGlobalVolumes(&MusicVolume, &Sample, &Stream));
  EXPECT_EQ(MusicVolume, 20u);
  EXPECT_EQ(Sample, 100u);
  EXPECT_EQ(Stream, 70u);
  EXPECT_TRUE(B::BASS_SetLogCurves(1, 0));
  // The return value is the length in force, not an echo of the argument: 0 yields 50, and 5 is
  // raised to 10.
  EXPECT_EQ(B::BASS_SetBufferLength(0), 50u);
  EXPECT_EQ(B::BASS_SetBufferLength(5), 10u);
  // The load differs from machine to machine, so no more than its sign can be checked.
  EXPECT_GE(B::BASS_GetCPU(), 0.0f);
  EXPECT_STREQ(B::BASS_GetDeviceDescription(0), "Default output device");
  // An index far beyond any real device list gives null and an error code, where index 0 gave a
  // name.
  EXPECT_EQ(B::BASS_GetDeviceDescription(100000), nullptr);
  EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_DEVICE);

  // Output paused and started again; stopped, which stops the module.
  EXPECT_TRUE(B::BASS_Pause());
  // BASS_Pause holds the output and not the module, whose own state stays at playing. BASS_Stop
  // below does reach the module.
  EXPECT_EQ(Active(), static_cast<uint32_t>(BASS_ACTIVE_PLAYING));
  EXPECT_TRUE(B::BASS_Start());
  EXPECT_TRUE(B::BASS_Stop());
  EXPECT_EQ(Active(), static_cast<uint32_t>(BASS_ACTIVE_STOPPED));
  EXPECT_TRUE(B::BASS_Free());
}

// Whatever handle is not a loaded module: 0, one never given out, one freed.
TEST_F(BassLibrary, CallsOnWhatIsNoModuleAreRefused) {
  // The library must be running, or the calls would be refused for want of BASS_Init and not for
  // the handle.
  ASSERT_TRUE(B::BASS_Init(-1, kRate, 0, nullptr));
  const HMUSIC Freed = B::BASS_MusicLoad(0, kModule.c_str(), 0, 0, 0);
  // Succeeds only on a loaded module, so this also proves that the load above worked. No module is
  // loaded afterwards, so the stale handle cannot become valid again.
  ASSERT_TRUE(B::BASS_MusicFree(Freed));
  // Real storage for the calls that write results, so that the handle is the one thing to object
  // to.
  int16_t Buffer[8];
  uint32_t U = 0;
  int32_t I = 0;
  for (const HMUSIC H : {0u, 0xDEADBEEFu, Freed}) {
    SCOPED_TRACE(H);
    // The calls run while this array is being filled, in the order written, and each row keeps
    // just whether its call failed. Failure looks different from call to call: false, null, 0 or
    // BASS_INVALID_VALUE, and for ChannelIsActive simply "stopped". ChannelSetSync gets a real
    // procedure, because a missing one is an error of its own.
    const struct { const char* Call; bool Refused; } Calls[] = {
        {"MusicFree", !B::BASS_MusicFree(H)},
        {"MusicGetName", B::BASS_MusicGetName(H) == nullptr},
        {"MusicGetLength", B::BASS_MusicGetLength(H) == BASS_INVALID_VALUE},
        {"MusicPlay", !B::BASS_MusicPlay(H)},
        {"MusicPlayEx", !B::BASS_MusicPlayEx(H, 0, 0, 1)},
        {"MusicSetAmplify", !B::BASS_MusicSetAmplify(H, 50)},
        {"MusicSetPanSep", !B::BASS_MusicSetPanSep(H, 50)},
        {"MusicSetPositionScaler", !B::BASS_MusicSetPositionScaler(H, 1)},
        {"ChannelGetFlags", B::BASS_ChannelGetFlags(H) == BASS_INVALID_VALUE},
        {"ChannelStop", !B::BASS_ChannelStop(H)},
        {"ChannelPause", !B::BASS_ChannelPause(H)},
        {"ChannelResume", !B::BASS_ChannelResume(H)},
        {"ChannelSetAttributes", !B::BASS_ChannelSetAttributes(H, -1, -1, -1)},
        {"ChannelGetAttributes", !B::BASS_ChannelGetAttributes(H, &U, &U, &I)},
        {"ChannelSetPosition", !B::BASS_ChannelSetPosition(H, 0)},
        {"ChannelGetPosition", B::BASS_ChannelGetPosition(H) == BASS_INVALID_VALUE},
        {"ChannelGetLevel", B::BASS_ChannelGetLevel(H) == BASS_INVALID_VALUE},
        {"ChannelGetData", B::BASS_ChannelGetData(H, Buffer, sizeof Buffer) == BASS_INVALID_VALUE},
        {"ChannelSetSync", B::BASS_ChannelSetSync(H, BASS_SYNC_END, 0, [](HSYNC, HCHANNEL, uint32_t, void*) {},
                                                  nullptr) == 0},
        {"ChannelRemoveSync", !B::BASS_ChannelRemoveSync(H, 1)},
        {"ChannelIsActive", B::BASS_ChannelIsActive(H) == BASS_ACTIVE_STOPPED},
    };
    for (const auto& C : Calls) EXPECT_TRUE(C.Refused) << C.Call;
    // By now the whole table has run, so this is the code left standing after the last call,
    // checked once per handle.
    EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  }
  EXPECT_TRUE(B::BASS_Free());
}

// Every entry point for what the library does not offer, with zeros and
// with garbage: it fails with its documented value and code, and touches
// nothing it was given.
TEST_F(BassLibrary, WhatIsNotOfferedFailsCleanlyWhateverItIsGiven) {
  // Not null, yet in memory no process normally has mapped: a null check lets it through, and any
  // read, write or call through it crashes the test.
  auto* Junk = reinterpret_cast<void*>(uintptr_t{0x10});
  auto* Vector = static_cast<BASS_3DVECTOR*>(Junk);
  auto* Float = static_cast<float*>(Junk);
  auto* Word = static_cast<uint32_t*>(Junk);
  // NaN compares false with everything, so a range check such as F < 0 || F > 1 would let it pass.
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const auto Proc = reinterpret_cast<BASS_STREAMPROC>(Junk);
  const auto Dsp = reinterpret_cast<BASS_DSPPROC>(Junk);
  const char* Text = static_cast<const char*>(Junk);
  // The uninitialised pass must come first, since the library stays initialised once the second
  // pass begins. Both expect NOTAVAIL, so these calls may not report a missing BASS_Init instead.
  for (const bool Initialised : {false, true}) {
    if (Initialised) {
      ASSERT_TRUE(B::BASS_Init(-1, kRate, 0, nullptr));
    }
    for (const bool Garbage : {false, true}) {
      SCOPED_TRACE(std::string(Initialised ? "initialised" : "not initialised") + (Garbage ? ", garbage" : ", zeros"));
      const uint32_t U = Garbage ? 0xDEADBEEF : 0;
      const int32_t S = Garbage ? -123456 : 0;
      const float F = Garbage ? NaN : 0.0f;
      void* P = Garbage ? Junk : nullptr;
      BASS_3DVECTOR* V = Garbage ? Vector : nullptr;
      float* FP = Garbage ? Float : nullptr;
      uint32_t* UP = Garbage ? Word : nullptr;
      const char* T = Garbage ? Text : nullptr;
      // Built anew in each round, as the functions refer to that round's values. Wrapping the
      // calls puts them off until the loop below, where each one's error code can be read before
      // the next call.
      const struct { const char* Call; std::function<bool()> Fails; } Calls[] = {
          {"Set3DAlgorithm", [&] { return !B::BASS_Set3DAlgorithm(U); }},
          {"GetDSoundObject", [&] { return B::BASS_GetDSoundObject(U) == nullptr; }},
          {"Set3DFactors", [&] { return !B::BASS_Set3DFactors(F, F, F); }},
          {"Get3DFactors", [&] { return !B::BASS_Get3DFactors(FP, FP, FP); }},
          {"Set3DPosition", [&] { return !B::BASS_Set3DPosition(V, V, V, V); }},
          {"Get3DPosition", [&] { return !B::BASS_Get3DPosition(V, V, V, V); }},
          {"Apply3D", [&] { return !B::BASS_Apply3D(); }},
          {"SetEAXParameters", [&] { return !B::BASS_SetEAXParameters(S, F, F, F); }},
          {"GetEAXParameters", [&] { return !B::BASS_GetEAXParameters(UP, FP, FP, FP); }},
          {"SetA3DResManager", [&] { return !B::BASS_SetA3DResManager(U); }},
          {"GetA3DResManager", [&] { return B::BASS_GetA3DResManager() == BASS_INVALID_VALUE; }},
          {"SetA3DHFAbsorbtion", [&] { return !B::BASS_SetA3DHFAbsorbtion(F); }},
          {"GetA3DHFAbsorbtion", [&] { return !B::BASS_GetA3DHFAbsorbtion(FP); }},
          {"SampleLoad", [&] { return B::BASS_SampleLoad(S, P, U, U, U, U) == 0; }},
          {"SampleCreate", [&] { return B::BASS_SampleCreate(U, U, U, U) == nullptr; }},
          {"SampleCreateDone", [&] { return B::BASS_SampleCreateDone() == 0; }},
          {"SampleFree", [&] { return !B::BASS_SampleFree(U); }},
          {"SampleGetInfo", [&] { return !B::BASS_SampleGetInfo(U, P); }},
          {"SampleSetInfo", [&] { return !B::BASS_SampleSetInfo(U, P); }},
          {"SamplePlay", [&] { return B::BASS_SamplePlay(U) == 0; }},
          {"SamplePlayEx", [&] { return B::BASS_SamplePlayEx(U, U, S, S, S, S) == 0; }},
          {"SamplePlay3D", [&] { return B::BASS_SamplePlay3D(U, V, V, V) == 0; }},
          {"SamplePlay3DEx", [&] { return B::BASS_SamplePlay3DEx(U, V, V, V, U, S, S, S) == 0; }},
          {"SampleStop", [&] { return !B::BASS_SampleStop(U); }},
          {"StreamCreate", [&] { return B::BASS_StreamCreate(U, U, Garbage ? Proc : nullptr, P) == 0; }},
          {"StreamCreateFile", [&] { return B::BASS_StreamCreateFile(S, P, U, U, U) == 0; }},
          {"StreamFree", [&] { return !B::BASS_StreamFree(U); }},
          {"StreamGetLength", [&] { return B::BASS_StreamGetLength(U) == BASS_INVALID_VALUE; }},
          {"StreamPlay", [&] { return !B::BASS_StreamPlay(U, S, U); }},
          {"StreamCreateURL", [&] { return B::BASS_StreamCreateURL(T, U, U, T) == 0; }},
          {"StreamGetFilePosition", [&] { return B::BASS_StreamGetFilePosition(U, U) == BASS_INVALID_VALUE; }},
          {"CDInit", [&] { return !B::BASS_CDInit(T, U); }},
          {"CDFree", [&] { return !B::BASS_CDFree(); }},
          {"CDInDrive", [&] { return !B::BASS_CDInDrive(); }},
          {"CDPlay", [&] { return !B::BASS_CDPlay(U, S, S); }},
          {"CDGetTracks", [&] { return B::BASS_CDGetTracks() == -1; }},
          {"CDGetTrackLength", [&] { return B::BASS_CDGetTrackLength(U) == BASS_INVALID_VALUE; }},
          {"CDGetID", [&] { return B::BASS_CDGetID(U) == nullptr; }},
          {"ChannelSet3DAttributes", [&] { return !B::BASS_ChannelSet3DAttributes(U, S, F, F, S, S, S); }},
          {"ChannelGet3DAttributes", [&] { return !B::BASS_ChannelGet3DAttributes(U, UP, FP, FP, UP, UP, UP); }},
          {"ChannelSet3DPosition", [&] { return !B::BASS_ChannelSet3DPosition(U, V, V, V); }},
          {"ChannelGet3DPosition", [&] { return !B::BASS_ChannelGet3DPosition(U, V, V, V); }},
          {"ChannelSetDSP", [&] { return B::BASS_ChannelSetDSP(U, Garbage ? Dsp : nullptr, P) == 0; }},
          {"ChannelRemoveDSP", [&] { return !B::BASS_ChannelRemoveDSP(U, U); }},
          {"ChannelSetEAXMix", [&] { return !B::BASS_ChannelSetEAXMix(U, F); }},
          {"ChannelGetEAXMix", [&] { return !B::BASS_ChannelGetEAXMix(U, FP); }},
          {"ChannelSetFX", [&] { return B::BASS_ChannelSetFX(U, U) == 0; }},
          {"ChannelRemoveFX", [&] { return !B::BASS_ChannelRemoveFX(U, U); }},
          {"FXSetParameters", [&] { return !B::BASS_FXSetParameters(U, P); }},
          {"FXGetParameters", [&] { return !B::BASS_FXGetParameters(U, P); }},
      };
      for (const auto& C : Calls) {
        EXPECT_TRUE(C.Fails()) << C.Call;
        EXPECT_EQ(B::BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL) << C.Call;
      }
    }
  }
  // Succeeds because the second pass initialised the library and none of the refused calls shut it
  // down.
  EXPECT_TRUE(B::BASS_Free());
}

}  // namespace
