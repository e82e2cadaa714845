# Sourced: libarchive built from Debian's source package with only what the
# RAR library needs, static and position-independent, cached once per user
# (see source-package.sh).
#
#   libarchive_prefix [HOST [ZLIB_PREFIX]]
#       prints the prefix holding include/archive.h and lib/libarchive.a.
#       HOST is a configure host triple (i686-w64-mingw32) for a cross
#       build; ZLIB_PREFIX a zlib built for that host (include/, lib/),
#       else the one the toolchain finds (MinGW: libz-mingw-w64-dev).
#   libarchive_bsdtar [HOST [ZLIB_PREFIX]]
#       prints the path of bsdtar built from the same source with the same
#       options: the benchmarks' peer, so that both sides run one decoder.
#   libarchive_fuzz_prefix
#       the same library for the fuzz build: clang, AddressSanitizer and
#       UndefinedBehaviorSanitizer, and libFuzzer's coverage, so that the
#       fuzzers see into the decoder too.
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

# Compiler and flags of each flavour: the library (none), with bsdtar, and
# instrumented for fuzzing.
_libarchive_cc() { if [ "$1" = fuzz ]; then echo clang; fi; }
_libarchive_cflags() {
  if [ "$1" = fuzz ]; then
    echo "-O1 -g -fPIC -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"
  else
    echo "-O2 -g -fPIC"
  fi
}

# _libarchive_build PREFIX FLAVOUR HOST ZLIB_PREFIX: configures and builds a
# private copy of the unpacked source (the cached source stays pristine).
_libarchive_build() {
  local prefix=$1 tools=$2 host=$3 zlib=$4 src work cc
  src=$(source_package libarchive "$libarchive_version" "$libarchive_suite") || return 1
  work=$prefix.work
  rm -rf "$work"
  cp -a "$src" "$work"
  local options=("${libarchive_configure_options[@]}" --prefix="$prefix")
  if [ "$tools" = bsdtar ]; then options+=(--enable-bsdtar=static); else options+=(--disable-bsdtar); fi
  if [ -n "$host" ]; then options+=(--host="$host"); fi
  local cppflags="" ldflags=""
  if [ -n "$zlib" ]; then
    cppflags="-I$zlib/include"
    ldflags="-L$zlib/lib"
  fi
  # Windows: configure finds the system's digests (CNG) whatever it is
  # told, and then needs their header, which MinGW declares from Vista on;
  # they come from a system library, and the RAR readers use none of them.
  case $host in
    *mingw*)
      # LIBARCHIVE_STATIC: no dllexport on its functions, which would make
      # every DLL it is linked into export them.
      cppflags+=" -D_WIN32_WINNT=0x0601 -DLIBARCHIVE_STATIC"
      local kept=() o
      for o in "${options[@]}"; do [ "$o" = --without-cng ] || kept+=("$o"); done
      options=("${kept[@]}")
      ;;
  esac
  (
    cd "$work"
    cc=$(_libarchive_cc "$tools")
    ./configure "${options[@]}" ${cc:+CC="$cc"} CFLAGS="$(_libarchive_cflags "$tools")" CPPFLAGS="$cppflags" \
      LDFLAGS="$ldflags" || exit 1
    grep -q '^#define HAVE_ZLIB_H 1' config.h ||
      { echo "libarchive's configure found no zlib for ${host:-this machine}: install its development files, or give ZLIB_PREFIX"; exit 1; }
    make -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" &&
      make install
  ) || { rm -rf "$work"; return 1; }
  rm -rf "$work"
}

# The recipe names everything that changes the result, so a change of any
# builds anew beside the old prefix.
_libarchive_recipe() {
  printf 'libarchive %s %s; %s; tools %s; host %s; zlib %s; CFLAGS -O2 -g -fPIC\n' \
    "$libarchive_version" "$libarchive_suite" "${libarchive_configure_options[*]}" "$1" "${2:-native}" "${3:-system}"
  case ${2:-} in *mingw*) echo "CPPFLAGS -D_WIN32_WINNT=0x0601 -DLIBARCHIVE_STATIC; CNG" ;; esac
  if [ "$1" = fuzz ]; then echo "CC $(_libarchive_cc fuzz); CFLAGS $(_libarchive_cflags fuzz)"; fi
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

libarchive_fuzz_prefix() {
  built_prefix libarchive-fuzz "$(_libarchive_recipe fuzz "" "")" _libarchive_build fuzz "" ""
}
