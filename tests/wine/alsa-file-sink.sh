#!/usr/bin/env bash
# alsa-file-sink.sh FOLDER PROGRAM ARGS...: runs PROGRAM with ALSA's default
# device writing raw 16-bit samples into FOLDER/out.raw (Wine's waveOut
# then has one device, which records instead of playing); the file's Unix
# path is in INSTALLER_AUDIO_SINK.
set -euo pipefail
folder=$1
shift
mkdir -p "$folder"
rm -f "$folder/out.raw"
cat >"$folder/.asoundrc" <<ASOUND
pcm.!default {
  type file
  slave.pcm "null"
  file "$folder/out.raw"
  format "raw"
}
ASOUND
# ALSA reads the user's .asoundrc from HOME; Wine's prefix is named apart.
export HOME=$folder INSTALLER_AUDIO_SINK=$folder/out.raw
exec "$@"
