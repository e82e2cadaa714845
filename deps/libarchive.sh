# Sourced: libarchive built from Debian's source package with only what the
# RAR library needs, static and position-independent, cached once per user
# (see source-package.sh).
#
#   libarchive_prefix [HOST [ZLIB_PREFIX]]
#       prints the prefix holding include/archive.h and lib/libarchive.a.
#       HOST is a configure host triple (i686-w64-mingw32) for a cross
#       build; ZLIB_PREFIX a zlib built for that host (include/, lib/).
#   libarchive_bsdtar [HOST [ZLIB_PREFIX]]
#       prints the path of bsdtar built from the same source with the same
#       options: the benchmarks' peer, so that both sides run one decoder.
#
# What stays out: every compression filter (the RAR readers decode
# themselves), every crypto library (we decrypt nothing), libxml2 and
# expat (xar), ACL and extended attributes (we never use archive_write_disk)
# and iconv: RAR 5 names are UTF-8 and RAR 4 Unicode names are decoded by
# libarchive's own UTF-16 converter or, failing that, by our header walk.
# zlib stays in for its CRC-32, which the RAR readers run over every byte;
# without it they fall back to a byte-at-a-time table.

libarchive_version=3.8.9-1
libarchive_suite=forky

. "$(dirname "${BASH_SOURCE[0]}")/source-package.sh"

libarchive_configure_options=(
  --disable-shared --enable-static --with-pic
  --disable-bsdcat --disable-bsdcpio --disable-bsdunzip
  --disable-acl --disable-xattr --disable-posix-regex-lib
  --without-bz2lib --without-libb2 --without-iconv --without-lz4 --without-zstd
  --without-lzma --without-lzo2 --without-cng --without-mbedtls --without-nettle
  --without-openssl --without-xml2 --without-expat
)

# _libarchive_build PREFIX TOOLS HOST ZLIB_PREFIX: configures and builds a
# private copy of the unpacked source (the cached source stays pristine).
_libarchive_build() {
  local prefix=$1 tools=$2 host=$3 zlib=$4 src work
  src=$(source_package libarchive "$libarchive_version" "$libarchive_suite") || return 1
  work=$prefix.work
  rm -rf "$work"
  cp -a "$src" "$work"
  local options=("${libarchive_configure_options[@]}" --prefix="$prefix")
  if [ "$tools" = bsdtar ]; then options+=(--enable-bsdtar=static); else options+=(--disable-bsdtar); fi
  [ -n "$host" ] && options+=(--host="$host")
  local cppflags="" ldflags=""
  case $host in
    *mingw*)
      # On Windows libarchive's digests always take the system's crypto
      # (bcrypt.dll, a part of Windows since Vista), whatever --without-cng
      # says, and bcrypt.h declares it only for Vista and later: without
      # both the build stops in archive_digest.c.
      local kept=()
      for option in "${options[@]}"; do [ "$option" = --without-cng ] || kept+=("$option"); done
      options=("${kept[@]}")
      cppflags="-D_WIN32_WINNT=0x0601"
      ;;
  esac
  if [ -n "$zlib" ]; then
    cppflags="$cppflags -I$zlib/include"
    ldflags="-L$zlib/lib"
  fi
  (
    cd "$work"
    ./configure "${options[@]}" CFLAGS="-O2 -g -fPIC" CPPFLAGS="$cppflags" LDFLAGS="$ldflags" &&
      grep -q '^#define HAVE_ZLIB_H 1' config.h &&
      make -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" &&
      make install
  ) || return 1
  rm -rf "$work"
}

# The recipe names everything that changes the result, so a change of any
# builds anew beside the old prefix.
_libarchive_recipe() {
  local windows=""
  case ${2:-} in *mingw*) windows="; Windows: cng, _WIN32_WINNT 0x0601" ;; esac
  printf 'libarchive %s %s; %s; tools %s; host %s; zlib %s; CFLAGS -O2 -g -fPIC%s\n' \
    "$libarchive_version" "$libarchive_suite" "${libarchive_configure_options[*]}" "$1" "${2:-native}" "${3:-system}" \
    "$windows"
}

libarchive_prefix() {
  local host=${1:-} zlib=${2:-}
  built_prefix libarchive "$(_libarchive_recipe none "$host" "$zlib")" _libarchive_build none "$host" "$zlib"
}

libarchive_bsdtar() {
  local host=${1:-} zlib=${2:-} prefix
  prefix=$(built_prefix libarchive-bsdtar "$(_libarchive_recipe bsdtar "$host" "$zlib")" \
    _libarchive_build bsdtar "$host" "$zlib") || return 1
  echo "$prefix/bin/bsdtar"
}
