#pragma once
// Binding of the audio library (bass.dll), loaded at run time from a folder:
// its 88 entry points, resolved by name all or nothing. Nothing binds or
// releases it on its own; the main window does both.

#include "audio/bass.h"

#include <string>

// The entry points in the order they are resolved.
#define DYNAMIC_BASS09_ENTRY_POINTS(X) \
  X(BASS_GetVersion) \
  X(BASS_GetDeviceDescription) \
  X(BASS_SetBufferLength) \
  X(BASS_SetGlobalVolumes) \
  X(BASS_GetGlobalVolumes) \
  X(BASS_SetLogCurves) \
  X(BASS_Set3DAlgorithm) \
  X(BASS_ErrorGetCode) \
  X(BASS_Init) \
  X(BASS_Free) \
  X(BASS_GetDSoundObject) \
  X(BASS_GetInfo) \
  X(BASS_GetCPU) \
  X(BASS_Start) \
  X(BASS_Stop) \
  X(BASS_Pause) \
  X(BASS_SetVolume) \
  X(BASS_GetVolume) \
  X(BASS_Set3DFactors) \
  X(BASS_Get3DFactors) \
  X(BASS_Set3DPosition) \
  X(BASS_Get3DPosition) \
  X(BASS_Apply3D) \
  X(BASS_SetEAXParameters) \
  X(BASS_GetEAXParameters) \
  X(BASS_SetA3DResManager) \
  X(BASS_GetA3DResManager) \
  X(BASS_SetA3DHFAbsorbtion) \
  X(BASS_GetA3DHFAbsorbtion) \
  X(BASS_MusicLoad) \
  X(BASS_MusicFree) \
  X(BASS_MusicGetName) \
  X(BASS_MusicGetLength) \
  X(BASS_MusicPlay) \
  X(BASS_MusicPlayEx) \
  X(BASS_MusicSetAmplify) \
  X(BASS_MusicSetPanSep) \
  X(BASS_MusicSetPositionScaler) \
  X(BASS_SampleLoad) \
  X(BASS_SampleCreate) \
  X(BASS_SampleCreateDone) \
  X(BASS_SampleFree) \
  X(BASS_SampleGetInfo) \
  X(BASS_SampleSetInfo) \
  X(BASS_SamplePlay) \
  X(BASS_SamplePlayEx) \
  X(BASS_SamplePlay3D) \
  X(BASS_SamplePlay3DEx) \
  X(BASS_SampleStop) \
  X(BASS_StreamCreate) \
  X(BASS_StreamCreateFile) \
  X(BASS_StreamFree) \
  X(BASS_StreamGetLength) \
  X(BASS_StreamPlay) \
  X(BASS_CDInit) \
  X(BASS_CDFree) \
  X(BASS_CDInDrive) \
  X(BASS_CDPlay) \
  X(BASS_ChannelGetFlags) \
  X(BASS_ChannelStop) \
  X(BASS_ChannelPause) \
  X(BASS_ChannelResume) \
  X(BASS_ChannelSetAttributes) \
  X(BASS_ChannelGetAttributes) \
  X(BASS_ChannelSet3DAttributes) \
  X(BASS_ChannelGet3DAttributes) \
  X(BASS_ChannelSet3DPosition) \
  X(BASS_ChannelGet3DPosition) \
  X(BASS_ChannelSetPosition) \
  X(BASS_ChannelGetPosition) \
  X(BASS_ChannelGetLevel) \
  X(BASS_ChannelGetData) \
  X(BASS_ChannelSetSync) \
  X(BASS_ChannelRemoveSync) \
  X(BASS_ChannelSetDSP) \
  X(BASS_ChannelRemoveDSP) \
  X(BASS_ChannelSetEAXMix) \
  X(BASS_ChannelGetEAXMix) \
  X(BASS_StreamCreateURL) \
  X(BASS_StreamGetFilePosition) \
  X(BASS_CDGetTracks) \
  X(BASS_CDGetTrackLength) \
  X(BASS_ChannelIsActive) \
  X(BASS_CDGetID) \
  X(BASS_ChannelSetFX) \
  X(BASS_ChannelRemoveFX) \
  X(BASS_FXSetParameters) \
  X(BASS_FXGetParameters)

namespace Dynamic_Bass09 {

// One pointer per entry point, named after it; null while unbound.
#define DYNAMIC_BASS09_DECLARE(Name) extern decltype(&::Name) Name;
DYNAMIC_BASS09_ENTRY_POINTS(DYNAMIC_BASS09_DECLARE)
#undef DYNAMIC_BASS09_DECLARE

}  // namespace Dynamic_Bass09

// Binds FileName in Folder (with or without its trailing separator). True
// when bound, now or before (then Folder and FileName are not looked at);
// false when Folder is empty, the file cannot be loaded or lacks any entry
// point, and then nothing stays loaded.
bool LoadBassLibrary(const std::string& Folder, const std::string& FileName);
// Calls BASS_Free and releases the library when it is bound; afterwards it
// is unbound in any case.
void UnloadBassLibrary();
// Whether the library is bound.
bool BassLibraryLoaded();
// Why the last LoadBassLibrary failed, in the loader's words (naming the
// file); empty when it did not fail.
const std::string& BassLibraryError();
