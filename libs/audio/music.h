// One loaded module and what it plays with: its settings, its play state
// and what the last rendered block sounded like. Everything here except
// the fixed facts (name, length) is read and written under the device lock.
#pragma once

#include "audio/bass.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct openmpt_module;

struct Sync {
  HSYNC Handle;
  uint32_t Type;  // BASS_SYNC_END, maybe | BASS_SYNC_ONETIME
  BASS_SYNCPROC Proc;
  void* User;
};

// Gains of the whole output, shared by every module.
struct OutputGains {
  uint32_t Volume = 100;       // BASS_SetVolume
  uint32_t MusicVolume = 100;  // BASS_SetGlobalVolumes
  bool LogCurve = false;       // BASS_SetLogCurves
};

class Music {
public:
  // Takes ownership of Module.
  Music(HMUSIC Handle, openmpt_module* Module, uint32_t Flags);
  ~Music();
  Music(const Music&) = delete;
  Music& operator=(const Music&) = delete;

  HMUSIC Handle() const { return FHandle; }
  openmpt_module* Module() const { return FModule; }
  const std::string& Name() const { return FName; }
  uint32_t Orders() const { return FOrders; }

  uint32_t Flags() const { return FFlags; }
  void SetFlags(uint32_t Flags);
  void SetPanSeparation(uint32_t PanSep);

  uint32_t State = BASS_ACTIVE_STOPPED;
  uint32_t RenderRate = 0;  // 0: the output's rate
  uint32_t Volume = 100;
  int32_t Pan = 0;
  uint32_t Amplify = 50;
  uint32_t PositionScaler = 1;
  std::vector<Sync> Syncs;

  // Renders Frames frames at OutputRate and adds them into Mix
  // (interleaved stereo); fires OnEnd at each end of the module. Scratch
  // holds at least 2 * Frames floats. Stops the module at its end unless
  // it loops.
  template <class EndHandler>
  void RenderInto(float* Mix, float* Scratch, uint32_t Frames, uint32_t OutputRate, const OutputGains& Gains,
                  EndHandler&& OnEnd);

  // The peak of the last block, left in the low, right in the high half.
  uint32_t Level() const { return FLevel; }
  // The newest rendered frames, oldest first, up to Frames of them.
  uint32_t CopyRecent(int16_t* Destination, uint32_t Frames) const;
  static constexpr uint32_t kRecentFrames = 16384;

private:
  uint32_t ReadFrames(float* Scratch, uint32_t Frames, uint32_t OutputRate);
  void Keep(const float* Frames, uint32_t Count);

  HMUSIC FHandle;
  openmpt_module* FModule;
  uint32_t FFlags = 0;
  std::string FName;
  uint32_t FOrders = 0;
  uint32_t FLevel = 0;
  bool FAfterEnd = false;  // the empty read that follows an end is due
  std::vector<int16_t> FRecent;  // ring of kRecentFrames stereo frames
  uint32_t FRecentNext = 0;
  uint32_t FRecentCount = 0;
};

// The linear factor of a volume 0..100 on the chosen curve.
float VolumeFactor(uint32_t Volume, bool LogCurve);

template <class EndHandler>
void Music::RenderInto(float* Mix, float* Scratch, uint32_t Frames, uint32_t OutputRate, const OutputGains& Gains,
                       EndHandler&& OnEnd) {
  uint32_t Done = 0;
  // A module that ends at once, again and again, would never fill the block.
  int EmptyReads = 0;
  while (Done < Frames && State == BASS_ACTIVE_PLAYING) {
    const uint32_t Got = ReadFrames(Scratch + 2 * Done, Frames - Done, OutputRate);
    Done += Got;
    if (Done == Frames) {
      FAfterEnd = false;
      break;
    }
    if (Got == 0 && ++EmptyReads > 2) break;
    // libopenmpt marks the end with a short read and then one empty read;
    // the read after that goes on from the module's restart position.
    if (Got == 0 && FAfterEnd) {
      FAfterEnd = false;
      continue;
    }
    FAfterEnd = true;
    OnEnd();
    if (!(FFlags & BASS_MUSIC_LOOP)) State = BASS_ACTIVE_STOPPED;
  }
  for (uint32_t I = 2 * Done; I < 2 * Frames; ++I) Scratch[I] = 0.0f;

  const float Gain = VolumeFactor(Gains.Volume, Gains.LogCurve) * VolumeFactor(Gains.MusicVolume, Gains.LogCurve) *
                     VolumeFactor(Volume, Gains.LogCurve) * (static_cast<float>(Amplify) / 50.0f);
  const float Left = Gain * (Pan > 0 ? static_cast<float>(100 - Pan) / 100.0f : 1.0f);
  const float Right = Gain * (Pan < 0 ? static_cast<float>(100 + Pan) / 100.0f : 1.0f);
  const bool Mono = FFlags & BASS_MUSIC_MONO;
  for (uint32_t I = 0; I < Frames; ++I) {
    float L = Scratch[2 * I], R = Scratch[2 * I + 1];
    if (Mono) L = R = (L + R) / 2.0f;
    Scratch[2 * I] = L * Left;
    Scratch[2 * I + 1] = R * Right;
    Mix[2 * I] += Scratch[2 * I];
    Mix[2 * I + 1] += Scratch[2 * I + 1];
  }
  Keep(Scratch, Frames);
}
