# Sourced: SDL2 built from Debian's source package, static and with its
# audio part only, for the audio library. The sound servers are opened at
# run time, as SDL's own build does by default (Debian's links them): ALSA
# and PulseAudio where the host has them, and the disk and dummy drivers
# always, so the library needs nothing but the C library. sdl2_prefix
# prints the install prefix (include/SDL2/, lib/libSDL2.a,
# lib/pkgconfig/sdl2.pc).
source "$(dirname "${BASH_SOURCE[0]}")/source-package.sh"

sdl2_version=2.26.5+dfsg-1
sdl2_suite=bookworm

# Everything but audio and what it stands on is left out; of the audio
# drivers, the two sound servers a Linux desktop runs, each loaded when
# present, and the two the tests and headless runs use.
sdl2_options=(
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_STATIC_PIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
  -DSDL_AUDIO=ON -DSDL_VIDEO=OFF -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF
  -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF
  -DSDL_DBUS=OFF -DSDL_IBUS=OFF -DSDL_LIBSAMPLERATE=OFF
  -DSDL_ALSA=ON -DSDL_ALSA_SHARED=ON -DSDL_PULSEAUDIO=ON -DSDL_PULSEAUDIO_SHARED=ON
  -DSDL_DISKAUDIO=ON -DSDL_DUMMYAUDIO=ON
  -DSDL_PIPEWIRE=OFF -DSDL_JACK=OFF -DSDL_OSS=OFF -DSDL_ESD=OFF -DSDL_ARTS=OFF -DSDL_NAS=OFF
  -DSDL_SNDIO=OFF -DSDL_FUSIONSOUND=OFF
)

build_sdl2() {
  local prefix=$1 src work
  src=$(source_package libsdl2 "$sdl2_version" "$sdl2_suite") || return 1
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  cmake -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DCMAKE_INSTALL_LIBDIR=lib "${sdl2_options[@]}" &&
    cmake --build "$work" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" &&
    cmake --install "$work"
}

sdl2_prefix() {
  built_prefix sdl2 "libsdl2 $sdl2_version $sdl2_suite ${sdl2_options[*]}" build_sdl2
}
