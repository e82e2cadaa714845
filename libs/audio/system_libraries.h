#pragma once
// SDL2 and libopenmpt, opened by name when the first call needs them rather
// than with this library: they and the thirty-odd libraries they bring are
// most of the cost of loading bass.dll, and the host loads it while its
// first window is still being built. Every entry point is resolved, all or
// nothing; a library that is missing or lacks one counts as not there.

//
// On Windows libopenmpt is linked into bass.dll (system_libraries_linked.cpp)
// and the sound goes out through waveOut: there is no SDL there.

#if !defined(_WIN32)
#include <SDL2/SDL.h>
#endif
#include <libopenmpt/libopenmpt.h>

// The file names the libraries are opened by (their sonames).
#ifndef BASS_SDL_LIBRARY
#define BASS_SDL_LIBRARY "libSDL2-2.0.so.0"
#endif
#ifndef BASS_OPENMPT_LIBRARY
#define BASS_OPENMPT_LIBRARY "libopenmpt.so.0"
#endif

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

// Opens the library on the first call (from any thread); the entry points,
// or nullptr when it cannot be had. The answer stays for the process.
#if !defined(_WIN32)
const SdlCalls* LoadSdl();
#endif
const OpenmptCalls* LoadOpenmpt();

// The entry points of a library one of the above has already loaded.
#if !defined(_WIN32)
const SdlCalls& Sdl();
#endif
const OpenmptCalls& Openmpt();
