/* Stand-in audio library: answers the version query only. */
__attribute__((visibility("default"))) unsigned long BASS_GetVersion(void) { return 65537; }
