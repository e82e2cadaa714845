/*
 * Renders one libopenmpt module and remembers how its latest output sounded. The constructor reads
 * the title and order count and puts the module into the state that RenderInto relies on.
 * RenderInto then pulls frames through ReadFrames, applies the gains and passes the finished block
 * to Keep, which updates the level and the ring that CopyRecent reads.
 */
#include "audio/music.h"

#include "audio/system_libraries.h"

#include <algorithm>
#include <cmath>

namespace {
// libopenmpt's own defaults for these render settings.
constexpr int32_t kDefaultVolumeRamping = -1;
constexpr int32_t kNoVolumeRamping = 0;
constexpr int32_t kDefaultInterpolation = 0;
constexpr int32_t kNoInterpolation = 1;
}  // namespace

float VolumeFactor(uint32_t Volume, bool LogCurve) {
  if (Volume == 0) return 0.0f;
  // 100 gives 1.0 and 50 gives 0.1. Volume 0 is handled before this because the curve would still
  // give 0.01 there.
  if (LogCurve) return std::pow(10.0f, (static_cast<float>(Volume) - 100.0f) / 50.0f);
  return static_cast<float>(Volume) / 100.0f;
}

Music::Music(HMUSIC Handle, openmpt_module* Module, uint32_t Flags)
    : FHandle(Handle), FModule(Module), FRecent(2 * kRecentFrames) {
  if (const char* Title = Openmpt().openmpt_module_get_metadata(FModule, "title")) {
    FName = Title;
    // The string belongs to libopenmpt's allocator, so it goes back there once copied.
    Openmpt().openmpt_free_string(Title);
  }
  FOrders = static_cast<uint32_t>(std::max<int32_t>(0, Openmpt().openmpt_module_get_num_orders(FModule)));
  // The end of the module is ours to handle (syncs, stopping); with
  // "continue" the read after the end starts over from the restart
  // position the module names.
  Openmpt().openmpt_module_set_repeat_count(FModule, 0);
  Openmpt().openmpt_module_ctl_set_text(FModule, "play.at_end", "continue");
  SetFlags(Flags);
}

Music::~Music() { Openmpt().openmpt_module_destroy(FModule); }

void Music::SetFlags(uint32_t Flags) {
  // Looping and mono have no libopenmpt setting here; RenderInto reads them from FFlags for each
  // block.
  FFlags = Flags;
  Openmpt().openmpt_module_set_render_param(FModule, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                  (Flags & BASS_MUSIC_RAMP) ? kDefaultVolumeRamping : kNoVolumeRamping);
  Openmpt().openmpt_module_set_render_param(FModule, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                  (Flags & BASS_MUSIC_NOINTERP) ? kNoInterpolation : kDefaultInterpolation);
}

void Music::SetPanSeparation(uint32_t PanSep) {
  // 50 is the module's own separation, libopenmpt's 100 percent.
  Openmpt().openmpt_module_set_render_param(FModule, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT,
                                  static_cast<int32_t>(PanSep) * 2);
}

uint32_t Music::ReadFrames(float* Scratch, uint32_t Frames, uint32_t OutputRate) {
  // The output still plays the frames at its own rate, so RenderRate changes speed and pitch:
  // 22050 on a 44100 output plays twice as fast, an octave higher.
  const int32_t Rate = static_cast<int32_t>(RenderRate ? RenderRate : OutputRate);
  return static_cast<uint32_t>(Openmpt().openmpt_module_read_interleaved_float_stereo(FModule, Rate, Frames, Scratch));
}

void Music::Keep(const float* Frames, uint32_t Count) {
  float PeakLeft = 0.0f, PeakRight = 0.0f;
  for (uint32_t I = 0; I < Count; ++I) {
    // Gains can push samples past full scale (Amplify 100 doubles them); unclamped, they would not
    // fit int16_t below.
    const float L = std::clamp(Frames[2 * I], -1.0f, 1.0f);
    const float R = std::clamp(Frames[2 * I + 1], -1.0f, 1.0f);
    PeakLeft = std::max(PeakLeft, std::fabs(L));
    PeakRight = std::max(PeakRight, std::fabs(R));
    FRecent[2 * FRecentNext] = static_cast<int16_t>(std::lrint(L * 32767.0f));
    FRecent[2 * FRecentNext + 1] = static_cast<int16_t>(std::lrint(R * 32767.0f));
    FRecentNext = (FRecentNext + 1) % kRecentFrames;
  }
  FRecentCount = std::min(kRecentFrames, FRecentCount + Count);
  // A full peak gives 32768, which still fits in 16 bits, so the left half never spills into the
  // right.
  const auto Level = [](float Peak) { return static_cast<uint32_t>(std::lrint(Peak * 32768.0f)); };
  FLevel = Level(PeakLeft) | (Level(PeakRight) << 16);
}

uint32_t Music::CopyRecent(int16_t* Destination, uint32_t Frames) const {
  const uint32_t Count = std::min(Frames, FRecentCount);
  // Steps back Count frames from the next write position. With FRecentNext 100 and Count 300,
  // reading starts at 16184 and wraps to 0; adding kRecentFrames first keeps the difference from
  // going below zero.
  uint32_t From = (FRecentNext + kRecentFrames - Count) % kRecentFrames;
  for (uint32_t I = 0; I < Count; ++I) {
    Destination[2 * I] = FRecent[2 * From];
    Destination[2 * I + 1] = FRecent[2 * From + 1];
    From = (From + 1) % kRecentFrames;
  }
  return Count;
}
