/* A stand-in for the audio library, for failures the real one cannot
 * produce: built with FAKE_VERSION it reports that version, built with
 * FAKE_MISSING it lacks BASS_FXGetParameters. It always answers -1 as its
 * error code, BASS_Init succeeds, every other entry point answers 0, and
 * the calls the installer makes are appended, one name a line (with the
 * handle for BASS_ChannelStop), to the file that FAKE_BASS_CALLS names.
 * While the file FAKE_BASS_HOLD names exists, BASS_MusicLoad does not
 * return: a test holds the music start half-way with it. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
/* Exports the audio library's entry points by name, so that the binding can find them, and gives
   just a few of them behaviour. The calls that start and stop the music go through Log, which
   appends to a file the test reads back; test and library talk only through environment variables
   and files. The long list of remaining functions answers 0 and leaves no trace in the log. E
   keeps a function visible to dlsym even when the build hides symbols by default. */
#define E __attribute__((visibility("default")))
#ifndef FAKE_VERSION
/* A build that sets nothing reports the same number the tests expect from the library in the
   support folder. */
#define FAKE_VERSION 65537
#endif
/* Opens, appends and closes on each call, so the line is in the file before the call returns and a
   test may read or empty the file between two calls. Without FAKE_BASS_CALLS, or when the file
   cannot be opened, nothing is written, but the answer is still 1, which most callers pass on as
   their own success. */
static int Log(const char* Name) {
  const char* Path = getenv("FAKE_BASS_CALLS");
  FILE* F = Path ? fopen(Path, "a") : NULL;
  if (F) {
    fprintf(F, "%s\n", Name);
    fclose(F);
  }
  return 1;
}
E unsigned BASS_GetVersion(void) { Log("BASS_GetVersion"); return FAKE_VERSION; }
/* Read as an unsigned 32-bit number, -1 is 4294967295, the code the box for a wrong version shows. */
E int BASS_ErrorGetCode(void) { Log("BASS_ErrorGetCode"); return -1; }
E int BASS_Init(int d, unsigned f, unsigned fl, void* w) { (void)d; (void)f; (void)fl; (void)w; return Log("BASS_Init"); }
E int BASS_Free(void) { return Log("BASS_Free"); }
E int BASS_Start(void) { return Log("BASS_Start"); }
E int BASS_Stop(void) { return Log("BASS_Stop"); }
/* Logs before it waits, so a test that sees the name in the log knows the loader is inside this
   call. The arguments are ignored: any module, even a damaged one, counts as loaded. */
E unsigned BASS_MusicLoad(int m, const void* f, unsigned o, unsigned l, unsigned fl) {
  (void)m; (void)f; (void)o; (void)l; (void)fl;
  Log("BASS_MusicLoad");
  /* The name is read once, but the file is looked for again about every millisecond until the test
     removes it. Without the variable there is no wait at all. */
  const char* Hold = getenv("FAKE_BASS_HOLD");
  while (Hold && access(Hold, F_OK) == 0) usleep(1000);
  /* The tests look for this handle: the window's MusicHandle becomes 7 and the stop is logged as
     "BASS_ChannelStop 7". */
  return 7;
}
E int BASS_MusicPlay(unsigned h) { (void)h; return Log("BASS_MusicPlay"); }
E int BASS_ChannelStop(unsigned h) {
  /* The fixed text takes 17 characters and a 32-bit handle at most 10 digits, so with the closing
     zero 28 of the 40 bytes are enough. */
  char Line[40];
  snprintf(Line, sizeof Line, "BASS_ChannelStop %u", h);
  return Log(Line);
}
/* From here on the functions exist so that a lookup by name succeeds. A call to one of them would
   not show in a test's list of calls. */
E int BASS_GetDeviceDescription(void) { return 0; }
E int BASS_SetBufferLength(void) { return 0; }
E int BASS_SetGlobalVolumes(void) { return 0; }
E int BASS_GetGlobalVolumes(void) { return 0; }
E int BASS_SetLogCurves(void) { return 0; }
E int BASS_Set3DAlgorithm(void) { return 0; }
E int BASS_GetDSoundObject(void) { return 0; }
E int BASS_GetInfo(void) { return 0; }
E int BASS_GetCPU(void) { return 0; }
E int BASS_Pause(void) { return 0; }
E int BASS_SetVolume(void) { return 0; }
E int BASS_GetVolume(void) { return 0; }
E int BASS_Set3DFactors(void) { return 0; }
E int BASS_Get3DFactors(void) { return 0; }
E int BASS_Set3DPosition(void) { return 0; }
E int BASS_Get3DPosition(void) { return 0; }
E int BASS_Apply3D(void) { return 0; }
E int BASS_SetEAXParameters(void) { return 0; }
E int BASS_GetEAXParameters(void) { return 0; }
E int BASS_SetA3DResManager(void) { return 0; }
E int BASS_GetA3DResManager(void) { return 0; }
E int BASS_SetA3DHFAbsorbtion(void) { return 0; }
E int BASS_GetA3DHFAbsorbtion(void) { return 0; }
E int BASS_MusicFree(void) { return 0; }
E int BASS_MusicGetName(void) { return 0; }
E int BASS_MusicGetLength(void) { return 0; }
E int BASS_MusicPlayEx(void) { return 0; }
E int BASS_MusicSetAmplify(void) { return 0; }
E int BASS_MusicSetPanSep(void) { return 0; }
E int BASS_MusicSetPositionScaler(void) { return 0; }
E int BASS_SampleLoad(void) { return 0; }
E int BASS_SampleCreate(void) { return 0; }
E int BASS_SampleCreateDone(void) { return 0; }
E int BASS_SampleFree(void) { return 0; }
E int BASS_SampleGetInfo(void) { return 0; }
E int BASS_SampleSetInfo(void) { return 0; }
E int BASS_SamplePlay(void) { return 0; }
E int BASS_SamplePlayEx(void) { return 0; }
E int BASS_SamplePlay3D(void) { return 0; }
E int BASS_SamplePlay3DEx(void) { return 0; }
E int BASS_SampleStop(void) { return 0; }
E int BASS_StreamCreate(void) { return 0; }
E int BASS_StreamCreateFile(void) { return 0; }
E int BASS_StreamFree(void) { return 0; }
E int BASS_StreamGetLength(void) { return 0; }
E int BASS_StreamPlay(void) { return 0; }
E int BASS_CDInit(void) { return 0; }
E int BASS_CDFree(void) { return 0; }
E int BASS_CDInDrive(void) { return 0; }
E int BASS_CDPlay(void) { return 0; }
E int BASS_ChannelGetFlags(void) { return 0; }
E int BASS_ChannelPause(void) { return 0; }
E int BASS_ChannelResume(void) { return 0; }
E int BASS_ChannelSetAttributes(void) { return 0; }
E int BASS_ChannelGetAttributes(void) { return 0; }
E int BASS_ChannelSet3DAttributes(void) { return 0; }
E int BASS_ChannelGet3DAttributes(void) { return 0; }
E int BASS_ChannelSet3DPosition(void) { return 0; }
E int BASS_ChannelGet3DPosition(void) { return 0; }
E int BASS_ChannelSetPosition(void) { return 0; }
E int BASS_ChannelGetPosition(void) { return 0; }
E int BASS_ChannelGetLevel(void) { return 0; }
E int BASS_ChannelGetData(void) { return 0; }
E int BASS_ChannelSetSync(void) { return 0; }
E int BASS_ChannelRemoveSync(void) { return 0; }
E int BASS_ChannelSetDSP(void) { return 0; }
E int BASS_ChannelRemoveDSP(void) { return 0; }
E int BASS_ChannelSetEAXMix(void) { return 0; }
E int BASS_ChannelGetEAXMix(void) { return 0; }
E int BASS_StreamCreateURL(void) { return 0; }
E int BASS_StreamGetFilePosition(void) { return 0; }
E int BASS_CDGetTracks(void) { return 0; }
E int BASS_CDGetTrackLength(void) { return 0; }
E int BASS_ChannelIsActive(void) { return 0; }
E int BASS_CDGetID(void) { return 0; }
E int BASS_ChannelSetFX(void) { return 0; }
E int BASS_ChannelRemoveFX(void) { return 0; }
E int BASS_FXSetParameters(void) { return 0; }
#ifndef FAKE_MISSING
/* Left out, it makes one lookup fail while the names above are all found, which is the half-filled
   state the binding has to undo. */
E int BASS_FXGetParameters(void) { return 0; }
#endif
