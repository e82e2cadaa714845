// The sound device bass.dll plays through: SDL2 on Linux (output_sdl.cpp),
// waveOut on Windows (output_waveout.cpp). One device at a time. Render is
// called on the device's own thread with the device lock held, to fill
// Frames frames of interleaved 16-bit stereo.
#pragma once

#include <cstdint>
#include <string>

namespace audio_output {

using RenderFn = void (*)(int16_t* Samples, uint32_t Frames);

// What the device was opened with.
struct Format {
  uint32_t Rate = 0;
  uint32_t Channels = 2;
  uint32_t BufferFrames = 0;  // one buffer of the device's
  std::string Driver;
};

// The name of output device Device (1 is the first); BASS_OK, or
// BASS_ERROR_DEVICE past the last one, BASS_ERROR_DRIVER when the sound
// system cannot be asked.
int32_t DeviceName(uint32_t Device, std::string& Name);
// Opens Device (-1 and 0: the default) at Rate, paused, with a buffer of
// about BufferMs; BASS_OK or the error (BASS_ERROR_DRIVER when no output
// can be opened, BASS_ERROR_DEVICE for a device that is not there).
int32_t Open(int32_t Device, uint32_t Rate, uint32_t BufferMs, RenderFn Render, Format& Opened);
// Stops the device's thread: Render is not called after this.
void Close();
void Pause(bool Paused);
// Held by the API around what Render reads; recursive. No-ops while no
// device is open.
void Lock();
void Unlock();

}  // namespace audio_output
