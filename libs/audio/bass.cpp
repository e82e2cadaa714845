// The entry points: the output device, the loaded modules and the calls for
// what this library does not offer.

#include "audio/bass.h"

#include "audio/module_source.h"
#include "audio/music.h"
#include "audio/output.h"
#include "audio/sync_dispatcher.h"
#include "audio/system_libraries.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// Plays tracker modules through one output device behind a C interface. Entry points take
// ApiMutex, look the handle up with FindMusic and change a Music under the device lock; the
// device's thread calls RenderOutput, which mixes the playing modules and queues end syncs for the
// sync thread. All of them share Lib, whose Out pointer also tells whether BASS_Init has
// succeeded. Locks are taken in the order ApiMutex, then device lock. Results pass through Fail or
// Succeed, which set the calling thread's error code. The calls for 3D, samples, streams, CDs, DSP
// and effects just report that they are not available.
constexpr uint32_t kMinRate = 100;
constexpr uint32_t kMaxRate = 192000;
constexpr uint32_t kMinBufferMs = 10;
constexpr uint32_t kMaxBufferMs = 2000;
constexpr uint32_t kDefaultBufferMs = 50;
constexpr uint32_t kOutputChannels = 2;
// Two channels of 16-bit samples make 4 bytes a frame; BASS_ChannelGetData converts between bytes
// and frames with it.
constexpr uint32_t kBytesPerFrame = kOutputChannels * sizeof(int16_t);
constexpr uint32_t kMaxScaler = 256;
// The CPU share is taken over this much output.
constexpr double kCpuWindowSeconds = 1.0;

// One per thread, so a failure on one thread, a sync procedure's included, does not overwrite the
// code another thread is about to read.
thread_local int32_t LastError = BASS_OK;

// Every entry point that touches state holds this; the audio thread never
// takes it (it has the device lock, held around every rendering).
std::recursive_mutex ApiMutex;

// The state of one opened device. OpenOutput sizes the buffers before the device is let run;
// afterwards only RenderOutput touches them, so rendering itself allocates nothing here. Both
// buffers hold interleaved stereo floats.
struct Output {
  audio_output::Format Format;
  std::vector<float> Mix;      // one device buffer of frames
  std::vector<float> Scratch;  // the same, for one module
  // Rendering time against the output time it produced.
  double BusySeconds = 0;
  // Reset together with BusySeconds once it reaches kCpuWindowSeconds, so each figure covers its
  // own window.
  double AudioSeconds = 0;
  // Atomic because BASS_GetCPU reads it without the device lock while the audio thread may be
  // storing a new figure. It stays 0 until the first window is full.
  std::atomic<float> Cpu{0.0f};
};

// Everything the entry points share. The volumes, curves and buffer length live outside Output, so
// they can be set before BASS_Init and survive BASS_Free.
struct Library {
  std::unique_ptr<Output> Out;  // set while initialised
  // Created and taken away together with Out, so code that got a module from FindMusic may use it
  // without a null check.
  std::unique_ptr<SyncDispatcher> Syncs;
  // Changed only with both ApiMutex and the device lock held; the audio
  // callback reads it under the device lock.
  std::map<HMUSIC, std::unique_ptr<Music>> Musics;
  // Written under the device lock, because RenderOutput hands it to every module it renders.
  OutputGains Gains;
  // This and StreamVolume are stored and given back by BASS_GetGlobalVolumes; the mixing here uses
  // neither.
  uint32_t SampleVolume = 100;
  uint32_t StreamVolume = 100;
  bool LogPan = false;
  uint32_t BufferMs = kDefaultBufferMs;
  // The last handle given out; modules and syncs draw from the same counter, so a sync's number
  // never equals that of a module made near it.
  uint32_t NextHandle = 0;
  // Owns the text behind the pointer BASS_GetDeviceDescription returns. Each successful call
  // replaces it, so a caller must copy a name before asking for the next.
  std::vector<std::string> DeviceNames;
};
Library Lib;

// Handles are never 0 and are not reused while the library is loaded, so a
// stale one cannot reach another module.
uint32_t NewHandle() {
  // After 0xFFFFFFFF the unsigned counter wraps to 0, which callers read as failure, so it steps
  // once more to 1.
  if (++Lib.NextHandle == 0) ++Lib.NextHandle;
  return Lib.NextHandle;
}

// Records the error and gives back Result, so an entry point can fail in one return statement.
// Where the result is a bare 0 for a handle, the type is named explicitly, since deduction would
// give int.
template <class T>
T Fail(int32_t Code, T Result) {
  LastError = Code;
  return Result;
}
// The short form for calls that answer with a BASS_BOOL: failure is 0.
BASS_BOOL Fail(int32_t Code) { return Fail<BASS_BOOL>(Code, 0); }
// The counterpart of Fail. It also clears the thread's earlier error, so BASS_ErrorGetCode speaks
// of the latest call and not of an older failure.
template <class T>
T Succeed(T Result) {
  LastError = BASS_OK;
  return Result;
}
BASS_BOOL Succeed() { return Succeed<BASS_BOOL>(1); }

// Holds the device lock for a scope, or does nothing while no device is open, when there is no
// audio thread to keep out. Create it with ApiMutex held, since it reads Lib.Out.
class DeviceLock {
public:
  // The decision is remembered, so the destructor unlocks exactly when the constructor locked,
  // whatever Lib.Out has become.
  DeviceLock() : FLocked(Lib.Out != nullptr) {
    if (FLocked) audio_output::Lock();
  }
  ~DeviceLock() {
    if (FLocked) audio_output::Unlock();
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

private:
  bool FLocked;
};

// The module of Handle, with the API lock held by the caller; sets the
// error when there is none.
Music* FindMusic(HMUSIC Handle) {
  // A missing device is reported before a missing handle. On success the error code is left alone,
  // for the caller's Succeed or Fail to set. The pointer is good only while ApiMutex is held,
  // because BASS_MusicFree and BASS_Free take modules out under it.
  if (!Lib.Out) return Fail<Music*>(BASS_ERROR_INIT, nullptr);
  const auto It = Lib.Musics.find(Handle);
  if (It == Lib.Musics.end()) return Fail<Music*>(BASS_ERROR_HANDLE, nullptr);
  return It->second.get();
}

// Called out of RenderInto on the audio thread. The procedures are queued instead of called, so
// user code does not run inside the rendering with the device lock held.
void FireEndSyncs(Music& M) {
  auto& Syncs = M.Syncs;
  // Masking off BASS_SYNC_ONETIME lets one-time and repeating end syncs both match.
  for (const Sync& S : Syncs)
    if ((S.Type & ~BASS_SYNC_ONETIME) == BASS_SYNC_END) Lib.Syncs->Queue(S.Handle, M.Handle(), 0, S.Proc, S.User);
  // One-time syncs leave the list once queued; the others stay for the next end. Removing by that
  // flag alone is enough, because BASS_ChannelSetSync accepts no type other than the end sync.
  Syncs.erase(std::remove_if(Syncs.begin(), Syncs.end(), [](const Sync& S) { return S.Type & BASS_SYNC_ONETIME; }),
              Syncs.end());
}

// The device's thread, with the device lock held.
void RenderOutput(int16_t* Samples, uint32_t Frames) {
  // Timing starts before any mixing, so the CPU figure covers rendering, mixing and the conversion
  // to 16 bits.
  const auto Started = std::chrono::steady_clock::now();
  Output& Out = *Lib.Out;
  // The frames that fit in Mix. A larger request is done in pieces: with room for 480 frames, 1000
  // are rendered as 480, 480 and 40.
  const uint32_t Piece = static_cast<uint32_t>(Out.Mix.size() / kOutputChannels);
  // Frames counts down to 0 in the loop, so the full count is kept for the time sum at the end.
  const uint32_t Total = Frames;
  while (Frames > 0) {
    const uint32_t N = std::min(Frames, Piece);
    // Every playing module renders into this one buffer, so it must start each piece silent or the
    // previous piece would be heard again.
    std::fill(Out.Mix.begin(), Out.Mix.begin() + 2 * N, 0.0f);
    // Paused and stopped modules are skipped and so do not advance. The lambda names its capture
    // anew because C++17 does not let a structured binding be captured directly.
    for (auto& [Handle, M] : Lib.Musics)
      if (M->State == BASS_ACTIVE_PLAYING)
        M->RenderInto(Out.Mix.data(), Out.Scratch.data(), N, Out.Format.Rate, Lib.Gains,
                      [&M = *M] { FireEndSyncs(M); });
    // The sum of several modules can pass full scale; clamping first keeps the conversion inside
    // 16 bits. A mix value of 1.5 becomes 1.0 and then 32767, and -1.5 becomes -32767.
    for (uint32_t I = 0; I < 2 * N; ++I)
      Samples[I] = static_cast<int16_t>(std::lrint(std::clamp(Out.Mix[I], -1.0f, 1.0f) * 32767.0f));
    Samples += 2 * N;
    Frames -= N;
  }
  const std::chrono::duration<double> Busy = std::chrono::steady_clock::now() - Started;
  Out.BusySeconds += Busy.count();
  // The time the frames last when played, whatever time they took to make.
  Out.AudioSeconds += static_cast<double>(Total) / Out.Format.Rate;
  // With 0.05 s of work for 1.0 s of output the share is 5 percent. A value above 100 means
  // rendering took longer than the sound lasts.
  if (Out.AudioSeconds >= kCpuWindowSeconds) {
    Out.Cpu = static_cast<float>(100.0 * Out.BusySeconds / Out.AudioSeconds);
    Out.BusySeconds = Out.AudioSeconds = 0;
  }
}

// Opens the device and publishes it in Lib only when everything it needs exists. BASS_Init calls
// it with ApiMutex held and no device open.
BASS_BOOL OpenOutput(int32_t Device, uint32_t Freq) {
  auto Out = std::make_unique<Output>();
  // Open reports the format in Out->Format; rendering and BASS_GetInfo go by that one and not by
  // the Freq asked for.
  if (const int32_t Error = audio_output::Open(Device, Freq, Lib.BufferMs, RenderOutput, Out->Format); Error != BASS_OK)
    return Fail(Error);
  try {
    // At least 64 frames, even if the device reports a buffer of 0: with empty buffers Piece in
    // RenderOutput would be 0 and its loop would never end.
    const size_t Floats = static_cast<size_t>(std::max<uint32_t>(Out->Format.BufferFrames, 64)) * kOutputChannels;
    Out->Mix.resize(Floats);
    Out->Scratch.resize(Floats);
    Lib.Syncs = std::make_unique<SyncDispatcher>();
  } catch (...) {
    // Lib.Out is still null here, so BASS_Free would refuse to run; the device has to be closed on
    // the spot.
    audio_output::Close();
    return Fail(BASS_ERROR_MEM);
  }
  // RenderOutput dereferences Lib.Out, so it must be in place before the device is told to run.
  Lib.Out = std::move(Out);
  audio_output::Pause(false);
  return Succeed();
}

// Both ends are included.
bool InRange(int32_t Value, int32_t Low, int32_t High) { return Value >= Low && Value <= High; }

}  // namespace

// ---- Library and output ----------------------------------------------------

extern "C" {

BASS_API uint32_t BASS_CALL BASS_GetVersion(void) { return Succeed<uint32_t>(BASS_VERSION); }

// Works without BASS_Init. Device 0 has a fixed name; other numbers are looked up. The text is
// valid until the next successful call.
BASS_API const char* BASS_CALL BASS_GetDeviceDescription(uint32_t Device) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  if (Device == 0) {
    Lib.DeviceNames.assign(1, "Default output device");
    return Succeed(Lib.DeviceNames[0].c_str());
  }
  // BASS_Init takes the device as a signed 32-bit number, so nothing above INT32_MAX could be
  // opened anyway.
  if (Device > static_cast<uint32_t>(INT32_MAX)) return Fail<const char*>(BASS_ERROR_DEVICE, nullptr);
  // Looked up into a local, so a failed call leaves the previously returned name intact.
  std::string Name;
  if (const int32_t Error = audio_output::DeviceName(Device, Name); Error != BASS_OK)
    return Fail<const char*>(Error, nullptr);
  Lib.DeviceNames.assign(1, Name);
  return Succeed(Lib.DeviceNames[0].c_str());
}

// Returns the length in force; 0 only asks for it. Other values are clamped and not refused: 5
// gives 10 and 5000 gives 2000. The length is handed to the device in OpenOutput, so a device
// already open keeps its buffer.
BASS_API uint32_t BASS_CALL BASS_SetBufferLength(uint32_t Milliseconds) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  if (Milliseconds != 0) Lib.BufferMs = std::clamp(Milliseconds, kMinBufferMs, kMaxBufferMs);
  return Succeed(Lib.BufferMs);
}

BASS_API BASS_BOOL BASS_CALL BASS_SetGlobalVolumes(int32_t MusicVolume, int32_t Sample, int32_t Stream) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  // All three are checked before one is stored, so a refused call changes nothing. -1 passes the
  // check and means leave as it is.
  if (!InRange(MusicVolume, -1, 100) || !InRange(Sample, -1, 100) || !InRange(Stream, -1, 100))
    return Fail(BASS_ERROR_ILLPARAM);
  DeviceLock Lock;
  if (MusicVolume >= 0) Lib.Gains.MusicVolume = static_cast<uint32_t>(MusicVolume);
  if (Sample >= 0) Lib.SampleVolume = static_cast<uint32_t>(Sample);
  if (Stream >= 0) Lib.StreamVolume = static_cast<uint32_t>(Stream);
  return Succeed();
}

// A null pointer skips that value. ApiMutex alone is enough for reading, since the setters hold it
// as well.
BASS_API BASS_BOOL BASS_CALL BASS_GetGlobalVolumes(uint32_t* MusicVolume, uint32_t* Sample, uint32_t* Stream) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  if (MusicVolume) *MusicVolume = Lib.Gains.MusicVolume;
  if (Sample) *Sample = Lib.SampleVolume;
  if (Stream) *Stream = Lib.StreamVolume;
  return Succeed();
}

BASS_API BASS_BOOL BASS_CALL BASS_SetLogCurves(BASS_BOOL Volume, BASS_BOOL Pan) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  DeviceLock Lock;
  // The lock is needed for this one: the audio thread reads Gains while mixing.
  Lib.Gains.LogCurve = Volume != 0;
  Lib.LogPan = Pan != 0;
  return Succeed();
}

// Goes through neither Succeed nor Fail, so reading the code does not clear it.
BASS_API int32_t BASS_CALL BASS_ErrorGetCode(void) { return LastError; }

// The last two parameters are ignored. An open device must be freed before another can be opened,
// and that is checked before the arguments.
BASS_API BASS_BOOL BASS_CALL BASS_Init(int32_t Device, uint32_t Freq, uint32_t, void*) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  if (Lib.Out) return Fail(BASS_ERROR_ALREADY);
  if (Freq < kMinRate || Freq > kMaxRate) return Fail(BASS_ERROR_FREQ);
  // -1 and every number from 0 up are passed on to audio_output::Open, which decides whether such
  // a device exists.
  if (Device < -1) return Fail(BASS_ERROR_DEVICE);
  return OpenOutput(Device, Freq);
}

// Takes the whole state out of Lib under ApiMutex and destroys it after the lock is released. The
// locals are declared outside the locked block for that reason.
BASS_API BASS_BOOL BASS_CALL BASS_Free(void) {
  std::unique_ptr<Output> Out;
  std::unique_ptr<SyncDispatcher> Syncs;
  std::map<HMUSIC, std::unique_ptr<Music>> Musics;
  {
    std::lock_guard<std::recursive_mutex> Api(ApiMutex);
    if (!Lib.Out) return Fail(BASS_ERROR_INIT);
    // Closing joins the device's thread: nothing renders after this.
    audio_output::Close();
    // From here on other calls see no device: FindMusic fails with BASS_ERROR_INIT and DeviceLock
    // does nothing.
    Out = std::move(Lib.Out);
    Syncs = std::move(Lib.Syncs);
    Musics = std::move(Lib.Musics);
    // A map that was moved from is valid but its contents are unspecified; clearing makes it
    // surely empty for the next BASS_Init.
    Lib.Musics.clear();
  }
  // A sync procedure running now may be waiting for the API lock: the sync
  // thread is stopped only once that lock is free.
  Syncs.reset();
  // The modules go last, when neither the audio thread nor the sync thread is running any more.
  Musics.clear();
  return Succeed();
}

BASS_API BASS_BOOL BASS_CALL BASS_GetInfo(BASS_INFO* Info) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  if (!Lib.Out) return Fail(BASS_ERROR_INIT);
  // The caller must fill in size before the call; a record of another size is refused before
  // anything is written to it.
  if (!Info || Info->size != sizeof(BASS_INFO)) return Fail(BASS_ERROR_ILLPARAM);
  const Output& Out = *Lib.Out;
  Info->freq = Out.Format.Rate;
  Info->chans = Out.Format.Channels;
  Info->bufferLen = Lib.BufferMs;
  // One device buffer in milliseconds: 2205 frames at 44100 Hz give 50. The product is taken in 64
  // bits because 32 would overflow from about 4.3 million frames.
  Info->latency = static_cast<uint32_t>(static_cast<uint64_t>(Out.Format.BufferFrames) * 1000 / Out.Format.Rate);
  // Points into the open device's Format, so it must not be used after BASS_Free.
  Info->driver = Out.Format.Driver.c_str();
  return Succeed();
}

BASS_API float BASS_CALL BASS_GetCPU(void) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  // 0 is also a real reading, so only the error code tells a failure from an idle library.
  if (!Lib.Out) return Fail(BASS_ERROR_INIT, 0.0f);
  return Succeed(Lib.Out->Cpu.load());
}

BASS_API BASS_BOOL BASS_CALL BASS_Start(void) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  if (!Lib.Out) return Fail(BASS_ERROR_INIT);
  // Lets only the device run again. Modules keep their state: those halted by BASS_Pause go on,
  // those ended by BASS_Stop need a play call.
  audio_output::Pause(false);
  return Succeed();
}

BASS_API BASS_BOOL BASS_CALL BASS_Stop(void) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  if (!Lib.Out) return Fail(BASS_ERROR_INIT);
  audio_output::Pause(true);
  DeviceLock Lock;
  // Paused modules become stopped too, so BASS_ChannelResume refuses them afterwards. Their
  // positions are not touched.
  for (auto& [Handle, M] : Lib.Musics) M->State = BASS_ACTIVE_STOPPED;
  return Succeed();
}

BASS_API BASS_BOOL BASS_CALL BASS_Pause(void) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  if (!Lib.Out) return Fail(BASS_ERROR_INIT);
  // Only the device halts. Module states stay, so BASS_ChannelIsActive still answers playing and
  // BASS_Start continues where the sound broke off.
  audio_output::Pause(true);
  return Succeed();
}

BASS_API BASS_BOOL BASS_CALL BASS_SetVolume(uint32_t Volume) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  if (!Lib.Out) return Fail(BASS_ERROR_INIT);
  if (Volume > 100) return Fail(BASS_ERROR_ILLPARAM);
  DeviceLock Lock;
  // The master volume, from 0 to 100, kept beside the music volume in Gains and applied from the
  // next rendering on.
  Lib.Gains.Volume = Volume;
  return Succeed();
}

BASS_API int32_t BASS_CALL BASS_GetVolume(void) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  // 0 is a valid volume, so failure is -1.
  if (!Lib.Out) return Fail(BASS_ERROR_INIT, -1);
  return Succeed(static_cast<int32_t>(Lib.Gains.Volume));
}

// ---- Modules -----------------------------------------------------------------

BASS_API HMUSIC BASS_CALL BASS_MusicLoad(BASS_BOOL Memory, const void* File, uint32_t Offset, uint32_t Length,
                               uint32_t Flags) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  if (!Lib.Out) return Fail<HMUSIC>(BASS_ERROR_INIT, 0);
  if (!File) return Fail<HMUSIC>(BASS_ERROR_ILLPARAM, 0);
  // With Memory set, File is the address of the data and Offset is added to it; otherwise File is
  // a path and Offset and Length are passed on with it.
  const ModuleOpenResult Opened =
      Memory ? OpenModuleMemory(static_cast<const char*>(File) + Offset, Length)
             : OpenModuleFile(static_cast<const char*>(File), Offset, Length);
  if (!Opened.Module) return Fail<HMUSIC>(Opened.Error, 0);
  try {
    const HMUSIC Handle = NewHandle();
    // Built before the device lock is taken, so constructing a module does not hold up the sound.
    auto M = std::make_unique<Music>(Handle, Opened.Module, Flags);
    DeviceLock Lock;
    // The audio thread walks this map, so inserting needs the device lock. If the insertion runs
    // out of memory, the lock and the module are released on the way to the handler.
    Lib.Musics.emplace(Handle, std::move(M));
    return Succeed(Handle);
  } catch (const std::bad_alloc&) {
    return Fail<HMUSIC>(BASS_ERROR_MEM, 0);
  }
}

BASS_API BASS_BOOL BASS_CALL BASS_MusicFree(HMUSIC Handle) {
  // Declared before the lock guard and therefore destroyed after it: the module is torn down with
  // ApiMutex already released by this call.
  std::unique_ptr<Music> Freed;
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  if (!FindMusic(Handle)) return 0;
  {
    DeviceLock Lock;
    const auto It = Lib.Musics.find(Handle);
    // Only the move and the erase happen under the device lock, which keeps the audio thread
    // waiting briefly.
    Freed = std::move(It->second);
    Lib.Musics.erase(It);
  }
  // The module is out of the map by now, so rendering can no longer queue these syncs while they
  // are being forgotten.
  for (const Sync& S : Freed->Syncs) Lib.Syncs->Forget(S.Handle);
  return Succeed();
}

BASS_API const char* BASS_CALL BASS_MusicGetName(HMUSIC Handle) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  const Music* M = FindMusic(Handle);
  // FindMusic has already set the error when there is no module, so a plain null is enough.
  return M ? Succeed(M->Name().c_str()) : nullptr;
}

BASS_API uint32_t BASS_CALL BASS_MusicGetLength(HMUSIC Handle) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  const Music* M = FindMusic(Handle);
  // The length is a count of orders, not of time; valid order numbers run from 0 to one less.
  return M ? Succeed(M->Orders()) : BASS_INVALID_VALUE;
}

// Starts or continues a module. BASS_INVALID_VALUE as Position keeps the place, and -1 as Flags
// keeps the flags. Flags, position and state change under one hold of the device lock, so the
// audio thread never renders a half-made change.
BASS_API BASS_BOOL BASS_CALL BASS_MusicPlayEx(HMUSIC Handle, uint32_t Position, int32_t Flags, BASS_BOOL Reset) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  Music* M = FindMusic(Handle);
  if (!M) return 0;
  const uint32_t Order = BASS_POSITION_ORDER(Position), Row = BASS_POSITION_ROW(Position);
  const bool Move = Position != BASS_INVALID_VALUE;
  // Checked before anything is altered, so a refused call leaves flags and state alone. The row is
  // not checked here but passed to libopenmpt.
  if (Move && Order >= M->Orders()) return Fail(BASS_ERROR_POSITION);
  DeviceLock Lock;
  if (Flags != -1) M->SetFlags(static_cast<uint32_t>(Flags));
  const OpenmptCalls& Mpt = Openmpt();
  if (Move) {
    Mpt.openmpt_module_set_position_order_row(M->Module(), static_cast<int32_t>(Order), static_cast<int32_t>(Row));
  } else if (Reset) {
    // Moving in place silences what was sounding.
    Mpt.openmpt_module_set_position_order_row(M->Module(), Mpt.openmpt_module_get_current_order(M->Module()),
                                              Mpt.openmpt_module_get_current_row(M->Module()));
  }
  M->State = BASS_ACTIVE_PLAYING;
  return Succeed();
}

// Continues from the current position with the flags unchanged. PlayEx does the locking and the
// error reporting.
BASS_API BASS_BOOL BASS_CALL BASS_MusicPlay(HMUSIC Handle) { return BASS_MusicPlayEx(Handle, BASS_INVALID_VALUE, -1, 0); }

BASS_API BASS_BOOL BASS_CALL BASS_MusicSetAmplify(HMUSIC Handle, uint32_t Amplify) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  Music* M = FindMusic(Handle);
  if (!M) return 0;
  // Accepts 0 to 100; the parameter is unsigned, so a negative number arrives as a huge one and is
  // refused too.
  if (Amplify > 100) return Fail(BASS_ERROR_ILLPARAM);
  DeviceLock Lock;
  M->Amplify = Amplify;
  return Succeed();
}

BASS_API BASS_BOOL BASS_CALL BASS_MusicSetPanSep(HMUSIC Handle, uint32_t PanSep) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  Music* M = FindMusic(Handle);
  if (!M) return 0;
  if (PanSep > 100) return Fail(BASS_ERROR_ILLPARAM);
  DeviceLock Lock;
  // Goes through a method, unlike Amplify, and is called under the device lock because the module
  // may be rendering.
  M->SetPanSeparation(PanSep);
  return Succeed();
}

BASS_API BASS_BOOL BASS_CALL BASS_MusicSetPositionScaler(HMUSIC Handle, uint32_t Scale) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  Music* M = FindMusic(Handle);
  if (!M) return 0;
  // 0 is refused because the scaler multiplies the row in BASS_ChannelGetPosition and would make
  // every row read as 0.
  if (Scale < 1 || Scale > kMaxScaler) return Fail(BASS_ERROR_ILLPARAM);
  DeviceLock Lock;
  M->PositionScaler = Scale;
  return Succeed();
}

// ---- Channels ----------------------------------------------------------------

BASS_API uint32_t BASS_CALL BASS_ChannelGetFlags(HCHANNEL Handle) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  const Music* M = FindMusic(Handle);
  // No device lock: the flags are changed through SetFlags in BASS_MusicPlayEx, which holds
  // ApiMutex as this call does.
  return M ? Succeed(M->Flags()) : BASS_INVALID_VALUE;
}

BASS_API BASS_BOOL BASS_CALL BASS_ChannelStop(HCHANNEL Handle) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  Music* M = FindMusic(Handle);
  if (!M) return 0;
  DeviceLock Lock;
  // Only the state changes; the position stays, so BASS_MusicPlay goes on from here.
  M->State = BASS_ACTIVE_STOPPED;
  return Succeed();
}

BASS_API BASS_BOOL BASS_CALL BASS_ChannelPause(HCHANNEL Handle) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  Music* M = FindMusic(Handle);
  if (!M) return 0;
  DeviceLock Lock;
  // Tested under the same hold of the device lock as the change below, so the audio thread cannot
  // come in between.
  if (M->State != BASS_ACTIVE_PLAYING) return Fail(BASS_ERROR_NOPLAY);
  M->State = BASS_ACTIVE_PAUSED;
  return Succeed();
}

BASS_API BASS_BOOL BASS_CALL BASS_ChannelResume(HCHANNEL Handle) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  Music* M = FindMusic(Handle);
  if (!M) return 0;
  DeviceLock Lock;
  // Resuming works only from a pause; a stopped module is started with BASS_MusicPlay or
  // BASS_MusicPlayEx.
  if (M->State != BASS_ACTIVE_PAUSED) return Fail(BASS_ERROR_NOPLAY);
  M->State = BASS_ACTIVE_PLAYING;
  return Succeed();
}

// For each of the three settings -1 means keep the present value. All are checked before the first
// is stored, so an error leaves the module unchanged.
BASS_API BASS_BOOL BASS_CALL BASS_ChannelSetAttributes(HCHANNEL Handle, int32_t Freq, int32_t Volume, int32_t Pan) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  Music* M = FindMusic(Handle);
  if (!M) return 0;
  // 0 is let through beside the range of 100 to 192000 and stands for the device's own rate, as
  // BASS_ChannelGetAttributes shows.
  if (Freq != -1 && Freq != 0 && !InRange(Freq, kMinRate, kMaxRate)) return Fail(BASS_ERROR_FREQ);
  if (!InRange(Volume, -1, 100) || !InRange(Pan, -100, 100)) return Fail(BASS_ERROR_ILLPARAM);
  DeviceLock Lock;
  if (Freq != -1) M->RenderRate = static_cast<uint32_t>(Freq);
  if (Volume != -1) M->Volume = static_cast<uint32_t>(Volume);
  if (Pan != -1) M->Pan = Pan;
  return Succeed();
}

BASS_API BASS_BOOL BASS_CALL BASS_ChannelGetAttributes(HCHANNEL Handle, uint32_t* Freq, uint32_t* Volume, int32_t* Pan) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  const Music* M = FindMusic(Handle);
  if (!M) return 0;
  DeviceLock Lock;
  // A stored rate of 0 is reported as the rate in use: on a device running at 44100 the caller
  // gets 44100.
  if (Freq) *Freq = M->RenderRate ? M->RenderRate : Lib.Out->Format.Rate;
  if (Volume) *Volume = M->Volume;
  if (Pan) *Pan = M->Pan;
  return Succeed();
}

BASS_API BASS_BOOL BASS_CALL BASS_ChannelSetPosition(HCHANNEL Handle, uint32_t Position) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  Music* M = FindMusic(Handle);
  if (!M) return 0;
  // Only the order is checked against the module's length. The module's state is left alone, so a
  // playing one goes on from the new place.
  if (BASS_POSITION_ORDER(Position) >= M->Orders()) return Fail(BASS_ERROR_POSITION);
  DeviceLock Lock;
  Openmpt().openmpt_module_set_position_order_row(M->Module(), static_cast<int32_t>(BASS_POSITION_ORDER(Position)),
                                        static_cast<int32_t>(BASS_POSITION_ROW(Position)));
  return Succeed();
}

BASS_API uint32_t BASS_CALL BASS_ChannelGetPosition(HCHANNEL Handle) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  const Music* M = FindMusic(Handle);
  if (!M) return BASS_INVALID_VALUE;
  DeviceLock Lock;
  // A negative answer from libopenmpt is raised to 0, since the cast would otherwise turn it into
  // a huge number.
  const auto Order = static_cast<uint32_t>(std::max(0, Openmpt().openmpt_module_get_current_order(M->Module())));
  const auto Row = static_cast<uint32_t>(std::max(0, Openmpt().openmpt_module_get_current_row(M->Module())));
  // The row is multiplied by the module's scaler: row 10 with scaler 4 reads as 40. The product is
  // capped at 0xFFFF, so row 300 with scaler 256 gives 65535 and not 76800.
  return Succeed(BASS_MAKE_POSITION(Order, std::min<uint32_t>(Row * M->PositionScaler, 0xFFFF)));
}

BASS_API uint32_t BASS_CALL BASS_ChannelGetLevel(HCHANNEL Handle) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  const Music* M = FindMusic(Handle);
  if (!M) return BASS_INVALID_VALUE;
  DeviceLock Lock;
  // A module that is not playing reads as 0, whatever level its last rendering left.
  return Succeed(M->State == BASS_ACTIVE_PLAYING ? M->Level() : 0u);
}

BASS_API uint32_t BASS_CALL BASS_ChannelGetData(HCHANNEL Handle, void* Buffer, uint32_t Length) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  const Music* M = FindMusic(Handle);
  if (!M) return BASS_INVALID_VALUE;
  // A null buffer is accepted with a length of 0, as then there is nothing to write.
  if (!Buffer && Length != 0) return Fail(BASS_ERROR_ILLPARAM, BASS_INVALID_VALUE);
  DeviceLock Lock;
  // Length is in bytes and is rounded down to whole frames: 4098 asks for 1024 frames. The return
  // value counts the frames CopyRecent reports, so it can be below Length.
  const uint32_t Frames = M->CopyRecent(static_cast<int16_t*>(Buffer), Length / kBytesPerFrame);
  return Succeed(Frames * kBytesPerFrame);
}

BASS_API HSYNC BASS_CALL BASS_ChannelSetSync(HCHANNEL Handle, uint32_t Type, uint32_t, BASS_SYNCPROC Proc, void* User) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  Music* M = FindMusic(Handle);
  if (!M) return 0;
  // Only the end of the module can be waited for, once or repeatedly; the unnamed third parameter
  // is ignored.
  if ((Type & ~BASS_SYNC_ONETIME) != BASS_SYNC_END) return Fail<HSYNC>(BASS_ERROR_SYNCTYPE, 0);
  if (!Proc) return Fail<HSYNC>(BASS_ERROR_ILLPARAM, 0);
  try {
    const HSYNC Sync = NewHandle();
    DeviceLock Lock;
    // The audio thread walks and shortens this list in FireEndSyncs, so adding needs the device
    // lock. Growing the vector can throw, which the handler below turns into BASS_ERROR_MEM.
    M->Syncs.push_back({Sync, Type, Proc, User});
    return Succeed(Sync);
  } catch (const std::bad_alloc&) {
    return Fail<HSYNC>(BASS_ERROR_MEM, 0);
  }
}

BASS_API BASS_BOOL BASS_CALL BASS_ChannelRemoveSync(HCHANNEL Handle, HSYNC SyncHandle) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  Music* M = FindMusic(Handle);
  if (!M) return 0;
  {
    DeviceLock Lock;
    auto& Syncs = M->Syncs;
    const auto It =
        std::find_if(Syncs.begin(), Syncs.end(), [SyncHandle](const Sync& S) { return S.Handle == SyncHandle; });
    // A one-time sync that has been queued is already off the list, so removing it afterwards ends
    // here too.
    if (It == Syncs.end()) return Fail(BASS_ERROR_HANDLE);
    Syncs.erase(It);
  }
  // Done after the device lock is released. The sync has left the list, so it cannot be queued
  // again behind this call.
  Lib.Syncs->Forget(SyncHandle);
  return Succeed();
}

BASS_API uint32_t BASS_CALL BASS_ChannelIsActive(HCHANNEL Handle) {
  std::lock_guard<std::recursive_mutex> Api(ApiMutex);
  const Music* M = FindMusic(Handle);
  // An unknown handle gives the same answer as a stopped module; the error code set by FindMusic
  // tells them apart.
  if (!M) return BASS_ACTIVE_STOPPED;
  DeviceLock Lock;
  return Succeed(M->State);
}

// ---- What this library does not offer ------------------------------------------
// None of these looks at its arguments.

#define NOT_AVAILABLE(result) return Fail(BASS_ERROR_NOTAVAIL, result)

// The macro's argument is the value the caller takes for failure. These calls need no lock,
// because they change only the thread's own error code, and they answer alike before and after
// BASS_Init.
BASS_API BASS_BOOL BASS_CALL BASS_Set3DAlgorithm(uint32_t) { NOT_AVAILABLE(0); }
BASS_API void* BASS_CALL BASS_GetDSoundObject(uint32_t) { NOT_AVAILABLE(static_cast<void*>(nullptr)); }
BASS_API BASS_BOOL BASS_CALL BASS_Set3DFactors(float, float, float) { NOT_AVAILABLE(0); }
BASS_API BASS_BOOL BASS_CALL BASS_Get3DFactors(float*, float*, float*) { NOT_AVAILABLE(0); }
BASS_API BASS_BOOL BASS_CALL BASS_Set3DPosition(const BASS_3DVECTOR*, const BASS_3DVECTOR*, const BASS_3DVECTOR*,
                                      const BASS_3DVECTOR*) { NOT_AVAILABLE(0); }
BASS_API BASS_BOOL BASS_CALL BASS_Get3DPosition(BASS_3DVECTOR*, BASS_3DVECTOR*, BASS_3DVECTOR*, BASS_3DVECTOR*) {
  NOT_AVAILABLE(0);
}
BASS_API BASS_BOOL BASS_CALL BASS_Apply3D(void) { NOT_AVAILABLE(0); }
BASS_API BASS_BOOL BASS_CALL BASS_SetEAXParameters(int32_t, float, float, float) { NOT_AVAILABLE(0); }
BASS_API BASS_BOOL BASS_CALL BASS_GetEAXParameters(uint32_t*, float*, float*, float*) { NOT_AVAILABLE(0); }
BASS_API BASS_BOOL BASS_CALL BASS_SetA3DResManager(uint32_t) { NOT_AVAILABLE(0); }
// Fails with BASS_INVALID_VALUE, as the other calls here do that return a number for which 0 could
// be a real answer.
BASS_API uint32_t BASS_CALL BASS_GetA3DResManager(void) { NOT_AVAILABLE(BASS_INVALID_VALUE); }
BASS_API BASS_BOOL BASS_CALL BASS_SetA3DHFAbsorbtion(float) { NOT_AVAILABLE(0); }
BASS_API BASS_BOOL BASS_CALL BASS_GetA3DHFAbsorbtion(float*) { NOT_AVAILABLE(0); }

// Calls that return a handle fail with 0, a number NewHandle never gives out.
BASS_API HSAMPLE BASS_CALL BASS_SampleLoad(BASS_BOOL, const void*, uint32_t, uint32_t, uint32_t, uint32_t) {
  NOT_AVAILABLE(0u);
}
BASS_API void* BASS_CALL BASS_SampleCreate(uint32_t, uint32_t, uint32_t, uint32_t) {
  NOT_AVAILABLE(static_cast<void*>(nullptr));
}
BASS_API HSAMPLE BASS_CALL BASS_SampleCreateDone(void) { NOT_AVAILABLE(0u); }
BASS_API BASS_BOOL BASS_CALL BASS_SampleFree(HSAMPLE) { NOT_AVAILABLE(0); }
// Nothing is written through the pointer, so the caller's record keeps its contents; the other
// getters here behave the same.
BASS_API BASS_BOOL BASS_CALL BASS_SampleGetInfo(HSAMPLE, void*) { NOT_AVAILABLE(0); }
BASS_API BASS_BOOL BASS_CALL BASS_SampleSetInfo(HSAMPLE, const void*) { NOT_AVAILABLE(0); }
BASS_API HCHANNEL BASS_CALL BASS_SamplePlay(HSAMPLE) { NOT_AVAILABLE(0u); }
BASS_API HCHANNEL BASS_CALL BASS_SamplePlayEx(HSAMPLE, uint32_t, int32_t, int32_t, int32_t, BASS_BOOL) { NOT_AVAILABLE(0u); }
BASS_API HCHANNEL BASS_CALL BASS_SamplePlay3D(HSAMPLE, const BASS_3DVECTOR*, const BASS_3DVECTOR*, const BASS_3DVECTOR*) {
  NOT_AVAILABLE(0u);
}
BASS_API HCHANNEL BASS_CALL BASS_SamplePlay3DEx(HSAMPLE, const BASS_3DVECTOR*, const BASS_3DVECTOR*, const BASS_3DVECTOR*,
                                      uint32_t, int32_t, int32_t, BASS_BOOL) {
  NOT_AVAILABLE(0u);
}
BASS_API BASS_BOOL BASS_CALL BASS_SampleStop(HSAMPLE) { NOT_AVAILABLE(0); }
// The procedure is neither kept nor called, so User has no owner here and stays the caller's to
// release.
BASS_API HSTREAM BASS_CALL BASS_StreamCreate(uint32_t, uint32_t, BASS_STREAMPROC, void*) { NOT_AVAILABLE(0u); }
BASS_API HSTREAM BASS_CALL BASS_StreamCreateFile(BASS_BOOL, const void*, uint32_t, uint32_t, uint32_t) { NOT_AVAILABLE(0u); }
BASS_API BASS_BOOL BASS_CALL BASS_StreamFree(HSTREAM) { NOT_AVAILABLE(0); }
BASS_API uint32_t BASS_CALL BASS_StreamGetLength(HSTREAM) { NOT_AVAILABLE(BASS_INVALID_VALUE); }
BASS_API BASS_BOOL BASS_CALL BASS_StreamPlay(HSTREAM, BASS_BOOL, uint32_t) { NOT_AVAILABLE(0); }
BASS_API HSTREAM BASS_CALL BASS_StreamCreateURL(const char*, uint32_t, uint32_t, const char*) { NOT_AVAILABLE(0u); }
BASS_API uint32_t BASS_CALL BASS_StreamGetFilePosition(HSTREAM, uint32_t) { NOT_AVAILABLE(BASS_INVALID_VALUE); }

BASS_API BASS_BOOL BASS_CALL BASS_CDInit(const char*, uint32_t) { NOT_AVAILABLE(0); }
BASS_API BASS_BOOL BASS_CALL BASS_CDFree(void) { NOT_AVAILABLE(0); }
BASS_API BASS_BOOL BASS_CALL BASS_CDInDrive(void) { NOT_AVAILABLE(0); }
BASS_API BASS_BOOL BASS_CALL BASS_CDPlay(uint32_t, BASS_BOOL, BASS_BOOL) { NOT_AVAILABLE(0); }
// -1 marks the failure, since 0 would read as a disc without tracks.
BASS_API int32_t BASS_CALL BASS_CDGetTracks(void) { NOT_AVAILABLE(-1); }
BASS_API uint32_t BASS_CALL BASS_CDGetTrackLength(uint32_t) { NOT_AVAILABLE(BASS_INVALID_VALUE); }
BASS_API const char* BASS_CALL BASS_CDGetID(uint32_t) { NOT_AVAILABLE(static_cast<const char*>(nullptr)); }

BASS_API BASS_BOOL BASS_CALL BASS_ChannelSet3DAttributes(HCHANNEL, int32_t, float, float, int32_t, int32_t, int32_t) {
  NOT_AVAILABLE(0);
}
BASS_API BASS_BOOL BASS_CALL BASS_ChannelGet3DAttributes(HCHANNEL, uint32_t*, float*, float*, uint32_t*, uint32_t*,
                                               uint32_t*) {
  NOT_AVAILABLE(0);
}
BASS_API BASS_BOOL BASS_CALL BASS_ChannelSet3DPosition(HCHANNEL, const BASS_3DVECTOR*, const BASS_3DVECTOR*,
                                             const BASS_3DVECTOR*) {
  NOT_AVAILABLE(0);
}
BASS_API BASS_BOOL BASS_CALL BASS_ChannelGet3DPosition(HCHANNEL, BASS_3DVECTOR*, BASS_3DVECTOR*, BASS_3DVECTOR*) {
  NOT_AVAILABLE(0);
}
// The procedure is dropped, so rendered sound never passes through user code.
BASS_API HDSP BASS_CALL BASS_ChannelSetDSP(HCHANNEL, BASS_DSPPROC, void*) { NOT_AVAILABLE(0u); }
BASS_API BASS_BOOL BASS_CALL BASS_ChannelRemoveDSP(HCHANNEL, HDSP) { NOT_AVAILABLE(0); }
BASS_API BASS_BOOL BASS_CALL BASS_ChannelSetEAXMix(HCHANNEL, float) { NOT_AVAILABLE(0); }
BASS_API BASS_BOOL BASS_CALL BASS_ChannelGetEAXMix(HCHANNEL, float*) { NOT_AVAILABLE(0); }
BASS_API HFX BASS_CALL BASS_ChannelSetFX(HCHANNEL, uint32_t) { NOT_AVAILABLE(0u); }
BASS_API BASS_BOOL BASS_CALL BASS_ChannelRemoveFX(HCHANNEL, HFX) { NOT_AVAILABLE(0); }
BASS_API BASS_BOOL BASS_CALL BASS_FXSetParameters(HFX, const void*) { NOT_AVAILABLE(0); }
BASS_API BASS_BOOL BASS_CALL BASS_FXGetParameters(HFX, void*) { NOT_AVAILABLE(0); }

}  // extern "C"
