/*
 * Opens SDL2 and libopenmpt with dlopen and fills one table of function pointers for each. LoadSdl
 * and LoadOpenmpt do this on the first call and return the table or nullptr. Sdl and Openmpt hand
 * out the same tables without loading or checking, so a successful load must come first.
 */
#include "audio/system_libraries.h"

#include <dlfcn.h>
#include <mutex>

namespace {

template <class F>
bool Resolve(void* Handle, const char* Name, F*& Slot) {
  Slot = reinterpret_cast<F*>(::dlsym(Handle, Name));
  return Slot != nullptr;
}

// The name serves as both symbol and member: SDL_Quit becomes Resolve(H, "SDL_Quit", C.SDL_Quit),
// so a table member must be spelled exactly like the export.
#define BASS_RESOLVE(Calls, Handle, Name) Resolve(Handle, #Name, Calls.Name)

bool Bind(void* H, SdlCalls& C) {
  return BASS_RESOLVE(C, H, SDL_SetHint) && BASS_RESOLVE(C, H, SDL_InitSubSystem) &&
         BASS_RESOLVE(C, H, SDL_QuitSubSystem) && BASS_RESOLVE(C, H, SDL_GetNumAudioDevices) &&
         BASS_RESOLVE(C, H, SDL_GetAudioDeviceName) && BASS_RESOLVE(C, H, SDL_OpenAudioDevice) &&
         BASS_RESOLVE(C, H, SDL_CloseAudioDevice) && BASS_RESOLVE(C, H, SDL_PauseAudioDevice) &&
         BASS_RESOLVE(C, H, SDL_LockAudioDevice) && BASS_RESOLVE(C, H, SDL_UnlockAudioDevice) &&
         BASS_RESOLVE(C, H, SDL_GetCurrentAudioDriver) &&
         BASS_RESOLVE(C, H, SDL_WasInit) && BASS_RESOLVE(C, H, SDL_Quit);
}

bool Bind(void* H, OpenmptCalls& C) {
  return BASS_RESOLVE(C, H, openmpt_log_func_silent) && BASS_RESOLVE(C, H, openmpt_error_func_store) &&
         BASS_RESOLVE(C, H, openmpt_module_create2) && BASS_RESOLVE(C, H, openmpt_module_create_from_memory2) &&
         BASS_RESOLVE(C, H, openmpt_module_destroy) && BASS_RESOLVE(C, H, openmpt_module_get_metadata) &&
         BASS_RESOLVE(C, H, openmpt_free_string) && BASS_RESOLVE(C, H, openmpt_module_get_num_orders) &&
         BASS_RESOLVE(C, H, openmpt_module_set_repeat_count) && BASS_RESOLVE(C, H, openmpt_module_ctl_set_text) &&
         BASS_RESOLVE(C, H, openmpt_module_set_render_param) &&
         BASS_RESOLVE(C, H, openmpt_module_read_interleaved_float_stereo) &&
         BASS_RESOLVE(C, H, openmpt_module_set_position_order_row) &&
         BASS_RESOLVE(C, H, openmpt_module_get_current_order) && BASS_RESOLVE(C, H, openmpt_module_get_current_row);
}

#undef BASS_RESOLVE

// One library's entry points, loaded once. The library stays loaded until
// the process ends: SDL's and libopenmpt's own threads and atexit work may
// outlive any point at which it could be closed safely.
template <class Calls>
class LazyLibrary {
public:
  explicit LazyLibrary(const char* Name) : FName(Name) {}

  const Calls* Load() {
    // Concurrent callers wait here until the one attempt ends, and then see its results without a
    // lock. A failed attempt also returns normally, so it counts as done.
    std::call_once(FOnce, [this] {
      // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps
      // the symbols out of later lookups by other libraries.
      void* Handle = ::dlopen(FName, RTLD_NOW | RTLD_LOCAL);
      if (!Handle) return;
      // The type of FCalls picks the Bind overload. A failed Bind may leave some slots filled, so
      // FLoaded alone decides what Load returns.
      if (!Bind(Handle, FCalls)) {
        ::dlclose(Handle);
        return;
      }
      FLoaded = true;
    });
    return FLoaded ? &FCalls : nullptr;
  }
  const Calls& Loaded() const { return FCalls; }

private:
  const char* FName;
  std::once_flag FOnce;
  Calls FCalls{};
  bool FLoaded = false;
};

LazyLibrary<SdlCalls> SdlLibrary(BASS_SDL_LIBRARY);
LazyLibrary<OpenmptCalls> OpenmptLibrary(BASS_OPENMPT_LIBRARY);

}  // namespace

const SdlCalls* LoadSdl() { return SdlLibrary.Load(); }
const OpenmptCalls* LoadOpenmpt() { return OpenmptLibrary.Load(); }
const SdlCalls& Sdl() { return SdlLibrary.Loaded(); }
const OpenmptCalls& Openmpt() { return OpenmptLibrary.Loaded(); }
