// The SDL2 side of output.h.
#include "audio/output.h"

#include "audio/bass.h"
#include "audio/system_libraries.h"

namespace audio_output {
namespace {

SDL_AudioDeviceID Device = 0;
RenderFn Renderer = nullptr;

// SDL's audio thread, with the device lock held.
void SDLCALL RenderOutput(void*, Uint8* Stream, int Bytes) {
  Renderer(reinterpret_cast<int16_t*>(Stream), static_cast<uint32_t>(Bytes) / (2 * sizeof(int16_t)));
}

// SDL's buffer in frames: a power of two near the wanted length.
Uint16 BufferFrames(uint32_t Rate, uint32_t Milliseconds) {
  const uint64_t Wanted = static_cast<uint64_t>(Rate) * Milliseconds / 1000;
  uint32_t Frames = 64;
  while (Frames < Wanted && Frames < 32768) Frames *= 2;
  return static_cast<Uint16>(Frames);
}

// SDL answers for these hints only before its audio starts.
void PrepareSDL() {
  // The host program handles its own signals.
  Sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// Gives back what PrepareSDL and SDL_InitSubSystem took. Once no part of
// SDL is in use any more, SDL_Quit frees SDL's own state too (its hints and
// their callbacks, its thread-local storage): the host may unload this
// library and SDL with it, and whatever SDL still held would be lost for
// good on every load. The next BASS_Init sets everything up again.
void ReleaseSDL() {
  Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (Sdl().SDL_WasInit(SDL_INIT_EVERYTHING) == 0) Sdl().SDL_Quit();
}

bool StartSDL() {
  if (!LoadSdl()) return false;
  PrepareSDL();
  if (Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    ReleaseSDL();
    return false;
  }
  return true;
}

// Device 0 (or -1) is the default; the name of device N is SDL's N-1st.
bool FindDevice(int32_t Number, std::string& Name, bool& Default) {
  Default = Number <= 0;
  if (Default) return Number >= -1;
  const int Count = Sdl().SDL_GetNumAudioDevices(0);
  if (Number > Count) return false;
  const char* Found = Sdl().SDL_GetAudioDeviceName(Number - 1, 0);
  if (!Found) return false;
  Name = Found;
  return true;
}

}  // namespace

int32_t DeviceName(uint32_t Number, std::string& Name) {
  if (!StartSDL()) return BASS_ERROR_DRIVER;
  bool Default = false;
  const bool Found = FindDevice(static_cast<int32_t>(Number), Name, Default);
  ReleaseSDL();
  return Found ? BASS_OK : BASS_ERROR_DEVICE;
}

int32_t Open(int32_t Number, uint32_t Rate, uint32_t BufferMs, RenderFn Render, Format& Opened) {
  if (!StartSDL()) return BASS_ERROR_DRIVER;
  std::string Name;
  bool Default = true;
  if (!FindDevice(Number, Name, Default)) {
    ReleaseSDL();
    return BASS_ERROR_DEVICE;
  }
  SDL_AudioSpec Want{};
  Want.freq = static_cast<int>(Rate);
  Want.format = AUDIO_S16SYS;
  Want.channels = 2;
  Want.samples = BufferFrames(Rate, BufferMs);
  Want.callback = RenderOutput;
  Renderer = Render;
  // SDL converts whatever the device wants: the module renders at Rate.
  SDL_AudioSpec Got{};
  Device = Sdl().SDL_OpenAudioDevice(Default ? nullptr : Name.c_str(), 0, &Want, &Got, 0);
  if (Device == 0) {
    ReleaseSDL();
    return BASS_ERROR_DRIVER;
  }
  Opened.Rate = static_cast<uint32_t>(Got.freq);
  Opened.Channels = Got.channels;
  Opened.BufferFrames = Got.samples;
  if (const char* Driver = Sdl().SDL_GetCurrentAudioDriver()) Opened.Driver = Driver;
  return BASS_OK;
}

void Close() {
  // Closing joins SDL's audio thread: nothing renders after this.
  Sdl().SDL_CloseAudioDevice(Device);
  Device = 0;
  ReleaseSDL();
}

void Pause(bool Paused) { Sdl().SDL_PauseAudioDevice(Device, Paused ? 1 : 0); }

void Lock() {
  if (Device) Sdl().SDL_LockAudioDevice(Device);
}

void Unlock() {
  if (Device) Sdl().SDL_UnlockAudioDevice(Device);
}

}  // namespace audio_output
