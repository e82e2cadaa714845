/*
 * bass.dll - the installer's audio library, version 1.1.
 *
 * Plain C interface shared by the library and by the installer's binding.
 * Tracker modules (XM, MOD, S3M, IT) are rendered by libopenmpt and played
 * through SDL2 audio. Every entry point of the set is exported; those for
 * what this library does not offer (3D sound, EAX, A3D, CD audio, the
 * sound-system object, effects and DSP, samples and streams) accept any
 * arguments, touch none of them and fail with BASS_ERROR_NOTAVAIL.
 *
 * Typical use:
 *
 *   if (!BASS_Init(-1, 44100, 0, window)) report(BASS_ErrorGetCode());
 *   HMUSIC m = BASS_MusicLoad(0, "tune.xm", 0, 0, BASS_MUSIC_LOOP);
 *   BASS_MusicPlay(m);                 // plays on by itself, looping
 *   ...
 *   BASS_ChannelStop(m);
 *   BASS_Free();                       // frees every module too
 *
 * Integers, handles and Booleans are 32-bit; a Boolean is true when
 * nonzero. Every entry point sets the calling thread's error code
 * (BASS_ErrorGetCode): BASS_OK when it succeeded, else why it failed.
 *
 * Threading: the entry points may be called from any thread; they are
 * serialised. Sound is rendered on SDL's audio thread, which touches a
 * module only while it holds the device lock. Sync procedures run on a
 * thread of the library's own, with no lock held, so they may call the
 * library (BASS_Free included).
 *
 * Error codes (every value BASS_ErrorGetCode returns):
 *
 *    0  BASS_OK               the last call succeeded
 *    1  BASS_ERROR_MEM        out of memory
 *    2  BASS_ERROR_FILEOPEN   the module file cannot be opened or read, or
 *                             offset and length lie beyond its end
 *    3  BASS_ERROR_DRIVER     no audio output could be opened: SDL's audio
 *                             driver failed to start, or the device could
 *                             not be opened (no sound card, device busy),
 *                             or SDL2 (libSDL2-2.0.so.0) is not installed
 *    4  BASS_ERROR_HANDLE     not a handle of a loaded module (0 included)
 *    5  BASS_ERROR_FORMAT     the data is no module libopenmpt can play
 *    6  BASS_ERROR_POSITION   the position lies outside the module
 *    7  BASS_ERROR_INIT       BASS_Init has not succeeded (or BASS_Free
 *                             has run since)
 *    8  BASS_ERROR_ALREADY    BASS_Init called while initialised
 *    9  BASS_ERROR_ILLPARAM   an argument is out of its range, or a NULL
 *                             where a pointer is needed
 *   10  BASS_ERROR_DEVICE     no output device of that number
 *   11  BASS_ERROR_NOPLAY     the channel is not playing (nothing to pause
 *                             or resume)
 *   12  BASS_ERROR_FREQ       sample rate outside 100..192000 Hz
 *   13  BASS_ERROR_NOTAVAIL   this library does not offer the feature;
 *                             from BASS_MusicLoad: libopenmpt
 *                             (libopenmpt.so.0) is not installed
 *   14  BASS_ERROR_SYNCTYPE   unknown sync type
 *   -1  BASS_ERROR_UNKNOWN    anything else (a failure inside libopenmpt
 *                             or SDL not listed above)
 */
#ifndef INSTALLER_LIBS_AUDIO_BASS_H
#define INSTALLER_LIBS_AUDIO_BASS_H

#include <stddef.h>
#include <stdint.h>

/* The entry points and the callbacks use the calling convention of the
 * 32-bit Windows libraries there (stdcall), the platform's own elsewhere.
 * On Windows the library's .def file names the exports. */
#if defined(_WIN32) && !defined(_WIN64)
#define BASS_CALL __stdcall
#else
#define BASS_CALL
#endif
#if defined(BASS_BUILDING_LIBRARY) && !defined(_WIN32)
#define BASS_API __attribute__((visibility("default")))
#else
#define BASS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t BASS_BOOL;
typedef uint32_t HMUSIC;   /* a loaded module; 0 is never a handle */
typedef uint32_t HCHANNEL; /* a playing channel: here always a module */
typedef uint32_t HSAMPLE;  /* not offered: never valid */
typedef uint32_t HSTREAM;  /* not offered: never valid */
typedef uint32_t HSYNC;    /* a sync set on a channel; 0 is never one */
typedef uint32_t HDSP;     /* not offered: never valid */
typedef uint32_t HFX;      /* not offered: never valid */

enum {
  BASS_OK = 0,
  BASS_ERROR_MEM = 1,
  BASS_ERROR_FILEOPEN = 2,
  BASS_ERROR_DRIVER = 3,
  BASS_ERROR_HANDLE = 4,
  BASS_ERROR_FORMAT = 5,
  BASS_ERROR_POSITION = 6,
  BASS_ERROR_INIT = 7,
  BASS_ERROR_ALREADY = 8,
  BASS_ERROR_ILLPARAM = 9,
  BASS_ERROR_DEVICE = 10,
  BASS_ERROR_NOPLAY = 11,
  BASS_ERROR_FREQ = 12,
  BASS_ERROR_NOTAVAIL = 13,
  BASS_ERROR_SYNCTYPE = 14,
  BASS_ERROR_UNKNOWN = -1
};

/* BASS_GetVersion: low 16 bits the major, high 16 bits the minor version. */
enum { BASS_VERSION = 0x00010001 }; /* 1.1, 65537 */

/* Device numbers of BASS_Init and BASS_GetDeviceDescription. */
enum { BASS_DEVICE_DEFAULT = -1 }; /* also device 0; 1.. name SDL's devices */

/* BASS_MusicLoad flags; other bits are accepted and ignored. */
enum {
  BASS_MUSIC_RAMP = 1,     /* ramp volume changes (no clicks) */
  BASS_MUSIC_MONO = 2,     /* play mono: both sides the same */
  BASS_MUSIC_LOOP = 4,     /* loop forever: from the end back to the
                              module's restart position until stopped */
  BASS_MUSIC_NOINTERP = 8  /* no sample interpolation */
};

/* BASS_ChannelIsActive results. */
enum { BASS_ACTIVE_STOPPED = 0, BASS_ACTIVE_PLAYING = 1, BASS_ACTIVE_PAUSED = 3 };

/* Sync types of BASS_ChannelSetSync. */
enum {
  BASS_SYNC_END = 2,     /* the module reached its end (with BASS_MUSIC_LOOP:
                            each time it starts over); data is 0 */
  BASS_SYNC_ONETIME = 0x80000000u /* or-ed in: the sync is removed once
                            it has fired */
};

/* Results of the entry points that answer a number or position. */
#define BASS_INVALID_VALUE 0xFFFFFFFFu

/* Builds and splits the 32-bit order/row position of a module. */
#define BASS_MAKE_POSITION(order, row) ((uint32_t)(order) | ((uint32_t)(row) << 16))
#define BASS_POSITION_ORDER(pos) ((uint32_t)(pos) & 0xFFFFu)
#define BASS_POSITION_ROW(pos) ((uint32_t)(pos) >> 16)

/* Called on the library's sync thread, see BASS_ChannelSetSync. */
typedef void (BASS_CALL *BASS_SYNCPROC)(HSYNC Sync, HCHANNEL Channel, uint32_t Data, void* User);
/* Never called: DSP is not offered. */
typedef void (BASS_CALL *BASS_DSPPROC)(HDSP Dsp, HCHANNEL Channel, void* Buffer, uint32_t Length, void* User);
/* Never called: streams are not offered. */
typedef uint32_t (BASS_CALL *BASS_STREAMPROC)(HSTREAM Stream, void* Buffer, uint32_t Length, void* User);

/* Filled by BASS_GetInfo; the caller sets size to sizeof(BASS_INFO). */
typedef struct BASS_INFO {
  uint32_t size;        /* in: sizeof(BASS_INFO) */
  uint32_t freq;        /* output rate in Hz */
  uint32_t chans;       /* output channels (2) */
  uint32_t bufferLen;   /* output buffer length in milliseconds */
  uint32_t latency;     /* SDL's buffer in milliseconds */
  const char* driver;   /* SDL's audio driver name ("pulseaudio", "alsa",
                           "disk", ...), valid until BASS_Free */
} BASS_INFO;

/* A point or direction in 3D space; only in signatures of what is not
 * offered. */
typedef struct BASS_3DVECTOR {
  float x, y, z;
} BASS_3DVECTOR;

/* ---- Library and output ------------------------------------------------ */

/* 65537 (BASS_VERSION). Needs no initialisation. */
BASS_API uint32_t BASS_CALL BASS_GetVersion(void);
/* Name of output device Device: 0 the default device, 1.. SDL's devices in
 * its order. NULL past the last one (BASS_ERROR_DEVICE) or when SDL's audio
 * cannot start (BASS_ERROR_DRIVER). The text stays valid until the next
 * call. */
BASS_API const char* BASS_CALL BASS_GetDeviceDescription(uint32_t Device);
/* Output buffer length used by the next BASS_Init, in milliseconds,
 * clamped to 10..2000; returns the length now in force. 0 only asks. */
BASS_API uint32_t BASS_CALL BASS_SetBufferLength(uint32_t Milliseconds);
/* Global volumes 0..100 of modules, samples and streams; -1 keeps a
 * value. Samples and streams are not offered but their volumes are kept.
 * FALSE with BASS_ERROR_ILLPARAM for a value outside -1..100. */
BASS_API BASS_BOOL BASS_CALL BASS_SetGlobalVolumes(int32_t Music, int32_t Sample, int32_t Stream);
/* Each non-NULL pointer receives its volume. */
BASS_API BASS_BOOL BASS_CALL BASS_GetGlobalVolumes(uint32_t* Music, uint32_t* Sample, uint32_t* Stream);
/* Volume (and panning) on a logarithmic curve when nonzero: a volume of v
 * percent then scales by 10^((v - 100) / 50) (so 50 is -20 dB), else
 * linearly by v / 100. Panning is always linear; Pan is kept. */
BASS_API BASS_BOOL BASS_CALL BASS_SetLogCurves(BASS_BOOL Volume, BASS_BOOL Pan);
/* Not offered: FALSE, BASS_ERROR_NOTAVAIL. */
BASS_API BASS_BOOL BASS_CALL BASS_Set3DAlgorithm(uint32_t Algorithm);
/* The calling thread's error code of its last call into the library. */
BASS_API int32_t BASS_CALL BASS_ErrorGetCode(void);
/* Opens output device Device (-1 or 0: SDL's default; SDL chooses its
 * driver, SDL_AUDIODRIVER overrides it) at Freq Hz, 16-bit stereo, and
 * starts it. Flags and Window are accepted and not used. FALSE with
 * BASS_ERROR_ALREADY, _FREQ, _DEVICE, or _DRIVER when no device can be
 * opened. */
BASS_API BASS_BOOL BASS_CALL BASS_Init(int32_t Device, uint32_t Freq, uint32_t Flags, void* Window);
/* Closes the output (SDL's audio thread has ended when it returns), then
 * frees every module and sync; when no other part of SDL is in use, it
 * frees SDL's own state too, so that unloading the library leaves nothing
 * behind. When not initialised it does nothing:
 * FALSE, BASS_ERROR_INIT. May be called from a sync procedure; the library
 * itself must not be unloaded while a sync procedure runs. */
BASS_API BASS_BOOL BASS_CALL BASS_Free(void);
/* Not offered: NULL, BASS_ERROR_NOTAVAIL. */
BASS_API void* BASS_CALL BASS_GetDSoundObject(uint32_t Object);
/* Fills Info (Info->size must be sizeof(BASS_INFO)). */
BASS_API BASS_BOOL BASS_CALL BASS_GetInfo(BASS_INFO* Info);
/* Share of one core spent rendering, in percent, over the last second of
 * output; 0 when not initialised. */
BASS_API float BASS_CALL BASS_GetCPU(void);
/* Starts output, or resumes it after BASS_Pause or BASS_Stop. */
BASS_API BASS_BOOL BASS_CALL BASS_Start(void);
/* Stops output and every channel (they keep their positions). */
BASS_API BASS_BOOL BASS_CALL BASS_Stop(void);
/* Pauses output; channels resume with BASS_Start. */
BASS_API BASS_BOOL BASS_CALL BASS_Pause(void);
/* Output volume 0..100. */
BASS_API BASS_BOOL BASS_CALL BASS_SetVolume(uint32_t Volume);
/* Output volume 0..100, or -1 (BASS_ERROR_INIT) when not initialised. */
BASS_API int32_t BASS_CALL BASS_GetVolume(void);

/* ---- 3D, EAX, A3D: not offered -------------------------------------- */
/* Each returns FALSE (BASS_GetA3DResManager: BASS_INVALID_VALUE) with
 * BASS_ERROR_NOTAVAIL, for any arguments. */
BASS_API BASS_BOOL BASS_CALL BASS_Set3DFactors(float Distance, float Rolloff, float Doppler);
BASS_API BASS_BOOL BASS_CALL BASS_Get3DFactors(float* Distance, float* Rolloff, float* Doppler);
BASS_API BASS_BOOL BASS_CALL BASS_Set3DPosition(const BASS_3DVECTOR* Position, const BASS_3DVECTOR* Velocity,
                                      const BASS_3DVECTOR* Front, const BASS_3DVECTOR* Top);
BASS_API BASS_BOOL BASS_CALL BASS_Get3DPosition(BASS_3DVECTOR* Position, BASS_3DVECTOR* Velocity, BASS_3DVECTOR* Front,
                                      BASS_3DVECTOR* Top);
BASS_API BASS_BOOL BASS_CALL BASS_Apply3D(void);
BASS_API BASS_BOOL BASS_CALL BASS_SetEAXParameters(int32_t Environment, float Volume, float Decay, float Damp);
BASS_API BASS_BOOL BASS_CALL BASS_GetEAXParameters(uint32_t* Environment, float* Volume, float* Decay, float* Damp);
BASS_API BASS_BOOL BASS_CALL BASS_SetA3DResManager(uint32_t Mode);
BASS_API uint32_t BASS_CALL BASS_GetA3DResManager(void);
BASS_API BASS_BOOL BASS_CALL BASS_SetA3DHFAbsorbtion(float Factor);
BASS_API BASS_BOOL BASS_CALL BASS_GetA3DHFAbsorbtion(float* Factor);

/* ---- Modules ----------------------------------------------------------- */

/* Loads an XM, MOD, S3M or IT module (whatever libopenmpt plays). Memory
 * FALSE: File is a NUL-terminated path, read from Offset for Length bytes
 * (0: to the end of the file). Memory TRUE: File points at Length bytes
 * (Length must not be 0; Offset is added to File). Flags: BASS_MUSIC_*.
 * Returns the module's handle, stopped at its start, or 0. */
BASS_API HMUSIC BASS_CALL BASS_MusicLoad(BASS_BOOL Memory, const void* File, uint32_t Offset, uint32_t Length,
                               uint32_t Flags);
/* Stops and frees the module; its syncs go with it. */
BASS_API BASS_BOOL BASS_CALL BASS_MusicFree(HMUSIC Handle);
/* The module's title (may be empty), valid until it is freed; NULL for a
 * bad handle. */
BASS_API const char* BASS_CALL BASS_MusicGetName(HMUSIC Handle);
/* Length of the module in orders (positions of its order list), or
 * BASS_INVALID_VALUE. */
BASS_API uint32_t BASS_CALL BASS_MusicGetLength(HMUSIC Handle);
/* Plays from the current position (the start after loading, where it
 * stood after BASS_ChannelStop); resumes a paused module. */
BASS_API BASS_BOOL BASS_CALL BASS_MusicPlay(HMUSIC Handle);
/* Plays from Position (BASS_MAKE_POSITION(order, row);
 * BASS_INVALID_VALUE: the current one) with Flags (-1: the flags it has);
 * Reset nonzero silences what was sounding first. */
BASS_API BASS_BOOL BASS_CALL BASS_MusicPlayEx(HMUSIC Handle, uint32_t Position, int32_t Flags, BASS_BOOL Reset);
/* Amplification 0..100; 50 (the default) plays at the module's own level,
 * 100 at twice it. */
BASS_API BASS_BOOL BASS_CALL BASS_MusicSetAmplify(HMUSIC Handle, uint32_t Amplify);
/* Panning separation 0..100: 0 mono, 50 (the default) the module's own,
 * 100 twice as wide. */
BASS_API BASS_BOOL BASS_CALL BASS_MusicSetPanSep(HMUSIC Handle, uint32_t PanSep);
/* Rows are counted Scale (1..256, default 1) times finer by
 * BASS_ChannelGetPosition: row r answers r * Scale. */
BASS_API BASS_BOOL BASS_CALL BASS_MusicSetPositionScaler(HMUSIC Handle, uint32_t Scale);

/* ---- Samples and streams: not offered --------------------------------- */
/* Each returns 0 or FALSE (BASS_StreamGetLength: BASS_INVALID_VALUE) with
 * BASS_ERROR_NOTAVAIL, for any arguments. Info records are opaque. */
BASS_API HSAMPLE BASS_CALL BASS_SampleLoad(BASS_BOOL Memory, const void* File, uint32_t Offset, uint32_t Length,
                                 uint32_t Max, uint32_t Flags);
BASS_API void* BASS_CALL BASS_SampleCreate(uint32_t Length, uint32_t Freq, uint32_t Max, uint32_t Flags);
BASS_API HSAMPLE BASS_CALL BASS_SampleCreateDone(void);
BASS_API BASS_BOOL BASS_CALL BASS_SampleFree(HSAMPLE Handle);
BASS_API BASS_BOOL BASS_CALL BASS_SampleGetInfo(HSAMPLE Handle, void* Info);
BASS_API BASS_BOOL BASS_CALL BASS_SampleSetInfo(HSAMPLE Handle, const void* Info);
BASS_API HCHANNEL BASS_CALL BASS_SamplePlay(HSAMPLE Handle);
BASS_API HCHANNEL BASS_CALL BASS_SamplePlayEx(HSAMPLE Handle, uint32_t Start, int32_t Freq, int32_t Volume, int32_t Pan,
                                    BASS_BOOL Loop);
BASS_API HCHANNEL BASS_CALL BASS_SamplePlay3D(HSAMPLE Handle, const BASS_3DVECTOR* Position, const BASS_3DVECTOR* Orientation,
                                    const BASS_3DVECTOR* Velocity);
BASS_API HCHANNEL BASS_CALL BASS_SamplePlay3DEx(HSAMPLE Handle, const BASS_3DVECTOR* Position,
                                      const BASS_3DVECTOR* Orientation, const BASS_3DVECTOR* Velocity,
                                      uint32_t Start, int32_t Freq, int32_t Volume, BASS_BOOL Loop);
BASS_API BASS_BOOL BASS_CALL BASS_SampleStop(HSAMPLE Handle);
BASS_API HSTREAM BASS_CALL BASS_StreamCreate(uint32_t Freq, uint32_t Flags, BASS_STREAMPROC Proc, void* User);
BASS_API HSTREAM BASS_CALL BASS_StreamCreateFile(BASS_BOOL Memory, const void* File, uint32_t Offset, uint32_t Length,
                                       uint32_t Flags);
BASS_API BASS_BOOL BASS_CALL BASS_StreamFree(HSTREAM Handle);
BASS_API uint32_t BASS_CALL BASS_StreamGetLength(HSTREAM Handle);
BASS_API BASS_BOOL BASS_CALL BASS_StreamPlay(HSTREAM Handle, BASS_BOOL Flush, uint32_t Flags);
/* URL streams: 0. */
BASS_API HSTREAM BASS_CALL BASS_StreamCreateURL(const char* Url, uint32_t Offset, uint32_t Flags, const char* Save);
/* BASS_INVALID_VALUE. */
BASS_API uint32_t BASS_CALL BASS_StreamGetFilePosition(HSTREAM Handle, uint32_t Mode);

/* ---- CD audio: not offered --------------------------------------------- */
/* FALSE, BASS_CDGetTracks -1, BASS_CDGetTrackLength BASS_INVALID_VALUE,
 * BASS_CDGetID NULL; each with BASS_ERROR_NOTAVAIL. */
BASS_API BASS_BOOL BASS_CALL BASS_CDInit(const char* Drive, uint32_t Flags);
BASS_API BASS_BOOL BASS_CALL BASS_CDFree(void);
BASS_API BASS_BOOL BASS_CALL BASS_CDInDrive(void);
BASS_API BASS_BOOL BASS_CALL BASS_CDPlay(uint32_t Track, BASS_BOOL Loop, BASS_BOOL Wait);
BASS_API int32_t BASS_CALL BASS_CDGetTracks(void);
BASS_API uint32_t BASS_CALL BASS_CDGetTrackLength(uint32_t Track);
BASS_API const char* BASS_CALL BASS_CDGetID(uint32_t Id);

/* ---- Channels (here: modules) ------------------------------------------- */

/* The module's BASS_MUSIC_* flags, or BASS_INVALID_VALUE. */
BASS_API uint32_t BASS_CALL BASS_ChannelGetFlags(HCHANNEL Handle);
/* Stops the module where it is. */
BASS_API BASS_BOOL BASS_CALL BASS_ChannelStop(HCHANNEL Handle);
/* Pauses a playing module (BASS_ERROR_NOPLAY when it is not playing). */
BASS_API BASS_BOOL BASS_CALL BASS_ChannelPause(HCHANNEL Handle);
/* Resumes a paused module (BASS_ERROR_NOPLAY when it is not paused). */
BASS_API BASS_BOOL BASS_CALL BASS_ChannelResume(HCHANNEL Handle);
/* Freq: the rate the module is rendered at, 100..192000 Hz, played at the
 * output's rate (so it sounds higher and faster above it); 0 back to the
 * output's rate. Volume 0..100. Pan -100 (left) .. 100 (right). -1 keeps a
 * value. */
BASS_API BASS_BOOL BASS_CALL BASS_ChannelSetAttributes(HCHANNEL Handle, int32_t Freq, int32_t Volume, int32_t Pan);
/* Each non-NULL pointer receives its value. */
BASS_API BASS_BOOL BASS_CALL BASS_ChannelGetAttributes(HCHANNEL Handle, uint32_t* Freq, uint32_t* Volume, int32_t* Pan);
/* 3D: not offered, FALSE with BASS_ERROR_NOTAVAIL. */
BASS_API BASS_BOOL BASS_CALL BASS_ChannelSet3DAttributes(HCHANNEL Handle, int32_t Mode, float Min, float Max, int32_t InAngle,
                                               int32_t OutAngle, int32_t OutVolume);
BASS_API BASS_BOOL BASS_CALL BASS_ChannelGet3DAttributes(HCHANNEL Handle, uint32_t* Mode, float* Min, float* Max,
                                               uint32_t* InAngle, uint32_t* OutAngle, uint32_t* OutVolume);
BASS_API BASS_BOOL BASS_CALL BASS_ChannelSet3DPosition(HCHANNEL Handle, const BASS_3DVECTOR* Position,
                                             const BASS_3DVECTOR* Orientation, const BASS_3DVECTOR* Velocity);
BASS_API BASS_BOOL BASS_CALL BASS_ChannelGet3DPosition(HCHANNEL Handle, BASS_3DVECTOR* Position, BASS_3DVECTOR* Orientation,
                                             BASS_3DVECTOR* Velocity);
/* Moves the module to BASS_MAKE_POSITION(order, row). */
BASS_API BASS_BOOL BASS_CALL BASS_ChannelSetPosition(HCHANNEL Handle, uint32_t Position);
/* BASS_MAKE_POSITION(order, row scaled, see BASS_MusicSetPositionScaler)
 * of what is being rendered, or BASS_INVALID_VALUE. */
BASS_API uint32_t BASS_CALL BASS_ChannelGetPosition(HCHANNEL Handle);
/* Peak levels 0..32768 of the last rendered block, left in the low and
 * right in the high 16 bits; 0 when not playing; BASS_INVALID_VALUE for a
 * bad handle. */
BASS_API uint32_t BASS_CALL BASS_ChannelGetLevel(HCHANNEL Handle);
/* Copies the newest rendered sound of the module, 16-bit stereo frames
 * (4 bytes each), at most Length bytes rounded down to whole frames and
 * at most 16384 frames; returns the bytes copied, or BASS_INVALID_VALUE. */
BASS_API uint32_t BASS_CALL BASS_ChannelGetData(HCHANNEL Handle, void* Buffer, uint32_t Length);
/* Calls Proc(sync, Handle, data, User) on the library's sync thread when
 * the event Type (BASS_SYNC_END, optionally | BASS_SYNC_ONETIME) happens.
 * Param is not used. Returns the sync, or 0 (BASS_ERROR_SYNCTYPE,
 * _ILLPARAM for a NULL Proc). */
BASS_API HSYNC BASS_CALL BASS_ChannelSetSync(HCHANNEL Handle, uint32_t Type, uint32_t Param, BASS_SYNCPROC Proc, void* User);
/* Removes a sync; a call already queued for it is dropped. */
BASS_API BASS_BOOL BASS_CALL BASS_ChannelRemoveSync(HCHANNEL Handle, HSYNC Sync);
/* DSP, EAX mix and effects: not offered. 0 or FALSE, BASS_ERROR_NOTAVAIL. */
BASS_API HDSP BASS_CALL BASS_ChannelSetDSP(HCHANNEL Handle, BASS_DSPPROC Proc, void* User);
BASS_API BASS_BOOL BASS_CALL BASS_ChannelRemoveDSP(HCHANNEL Handle, HDSP Dsp);
BASS_API BASS_BOOL BASS_CALL BASS_ChannelSetEAXMix(HCHANNEL Handle, float Mix);
BASS_API BASS_BOOL BASS_CALL BASS_ChannelGetEAXMix(HCHANNEL Handle, float* Mix);
/* BASS_ACTIVE_*; BASS_ACTIVE_STOPPED also for a bad handle (with
 * BASS_ERROR_HANDLE). A module without BASS_MUSIC_LOOP stops at its end. */
BASS_API uint32_t BASS_CALL BASS_ChannelIsActive(HCHANNEL Handle);
BASS_API HFX BASS_CALL BASS_ChannelSetFX(HCHANNEL Handle, uint32_t Type);
BASS_API BASS_BOOL BASS_CALL BASS_ChannelRemoveFX(HCHANNEL Handle, HFX Fx);
BASS_API BASS_BOOL BASS_CALL BASS_FXSetParameters(HFX Fx, const void* Parameters);
BASS_API BASS_BOOL BASS_CALL BASS_FXGetParameters(HFX Fx, void* Parameters);

#ifdef __cplusplus
}
#endif

/* The records are exchanged with code built for the original 32-bit
 * layout: there they must match it byte for byte. */
#if defined(__cplusplus)
#define BASS_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define BASS_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
#if UINTPTR_MAX == 0xFFFFFFFFu
BASS_STATIC_ASSERT(sizeof(BASS_INFO) == 24, "info record");
BASS_STATIC_ASSERT(offsetof(BASS_INFO, driver) == 20, "driver");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
BASS_STATIC_ASSERT(sizeof(BASS_INFO) == 32, "info record");
BASS_STATIC_ASSERT(offsetof(BASS_INFO, driver) == 24, "driver");
#endif
BASS_STATIC_ASSERT(sizeof(BASS_3DVECTOR) == 12, "3D vector");
#undef BASS_STATIC_ASSERT

#endif /* INSTALLER_LIBS_AUDIO_BASS_H */
