#pragma once
// The SDL2 and libopenmpt calls the library makes, gathered in one table
// each. Both are linked into this library (built static from their Debian
// sources), so that it needs nothing of the host but the C library; SDL
// itself opens the host's sound server (PulseAudio, ALSA) when it starts its
// audio, and goes on to the next driver when that is missing.
//
// On Windows libopenmpt is linked into bass.dll (system_libraries_linked.cpp)
// and the sound goes out through waveOut: there is no SDL there.

#if !defined(_WIN32)
#include <SDL2/SDL.h>
#endif
#include <libopenmpt/libopenmpt.h>

#if !defined(_WIN32)
struct SdlCalls {
  decltype(&::SDL_SetHint) SDL_SetHint;
  decltype(&::SDL_InitSubSystem) SDL_InitSubSystem;
  decltype(&::SDL_QuitSubSystem) SDL_QuitSubSystem;
  decltype(&::SDL_GetNumAudioDevices) SDL_GetNumAudioDevices;
  decltype(&::SDL_GetAudioDeviceName) SDL_GetAudioDeviceName;
  decltype(&::SDL_OpenAudioDevice) SDL_OpenAudioDevice;
  decltype(&::SDL_CloseAudioDevice) SDL_CloseAudioDevice;
  decltype(&::SDL_PauseAudioDevice) SDL_PauseAudioDevice;
  decltype(&::SDL_LockAudioDevice) SDL_LockAudioDevice;
  decltype(&::SDL_UnlockAudioDevice) SDL_UnlockAudioDevice;
  decltype(&::SDL_GetCurrentAudioDriver) SDL_GetCurrentAudioDriver;
  decltype(&::SDL_WasInit) SDL_WasInit;
  decltype(&::SDL_Quit) SDL_Quit;
};
#endif

struct OpenmptCalls {
  decltype(&::openmpt_log_func_silent) openmpt_log_func_silent;
  decltype(&::openmpt_error_func_store) openmpt_error_func_store;
  decltype(&::openmpt_module_create2) openmpt_module_create2;
  decltype(&::openmpt_module_create_from_memory2) openmpt_module_create_from_memory2;
  decltype(&::openmpt_module_destroy) openmpt_module_destroy;
  decltype(&::openmpt_module_get_metadata) openmpt_module_get_metadata;
  decltype(&::openmpt_free_string) openmpt_free_string;
  decltype(&::openmpt_module_get_num_orders) openmpt_module_get_num_orders;
  decltype(&::openmpt_module_set_repeat_count) openmpt_module_set_repeat_count;
  decltype(&::openmpt_module_ctl_set_text) openmpt_module_ctl_set_text;
  decltype(&::openmpt_module_set_render_param) openmpt_module_set_render_param;
  decltype(&::openmpt_module_read_interleaved_float_stereo) openmpt_module_read_interleaved_float_stereo;
  decltype(&::openmpt_module_set_position_order_row) openmpt_module_set_position_order_row;
  decltype(&::openmpt_module_get_current_order) openmpt_module_get_current_order;
  decltype(&::openmpt_module_get_current_row) openmpt_module_get_current_row;
};

// The calls, or nullptr where a library is not there (linked in, it always
// is; the callers keep their answer for a library that is missing).
#if !defined(_WIN32)
const SdlCalls* LoadSdl();
#endif
const OpenmptCalls* LoadOpenmpt();

// The calls of a library one of the above has answered for.
#if !defined(_WIN32)
const SdlCalls& Sdl();
#endif
const OpenmptCalls& Openmpt();
