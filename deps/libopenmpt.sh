# Sourced: libopenmpt built from Debian's source package, static, without
# any optional library (no zlib, mpg123, ogg or vorbis: the installer plays
# tracker modules only). libopenmpt_prefix HOST prints the install prefix
# (include/, lib/libopenmpt.a, lib/pkgconfig/); HOST is a GNU host triplet
# for a cross build (i686-w64-mingw32), or empty for this machine.
source "$(dirname "${BASH_SOURCE[0]}")/source-package.sh"

libopenmpt_version=0.6.9-1
libopenmpt_suite=bookworm

build_libopenmpt() {
  local prefix=$1 host=$2 src work
  src=$(source_package libopenmpt "$libopenmpt_version" "$libopenmpt_suite") || return 1
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  local host_options=()
  # A static library linked into a DLL with its libstdc++: the program
  # needs no MinGW run-time DLL beside it.
  [ -n "$host" ] && host_options=(--host="$host" LDFLAGS="-static-libgcc -static-libstdc++")
  (cd "$work" && "$src/configure" --prefix="$prefix" "${host_options[@]}" \
      --disable-shared --enable-static --with-pic \
      --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
      --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
      --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sdl2 \
      --without-sndfile --without-flac &&
    make -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" && make install)
}

libopenmpt_prefix() {
  local host=${1:-}
  built_prefix "libopenmpt${host:+-$host}" \
    "libopenmpt $libopenmpt_version $libopenmpt_suite host=${host:-native} static no-optional-libraries" \
    build_libopenmpt "$host"
}
