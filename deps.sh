#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need
# (only those missing), as root or through sudo.
set -euo pipefail
packages=(
  cmake ninja-build g++ g++-multilib ccache pkg-config zlib1g-dev
  qt6-base-dev libjpeg62-turbo-dev libopenmpt-dev libsdl2-dev
  libgtest-dev libbenchmark-dev fonts-liberation2 fonts-dejavu-core
  xvfb xauth xdotool openbox imagemagick x11-utils sox openmpt123
  libarchive-tools unar python3-rarfile clang libclang-rt-dev tesseract-ocr
  weston qt6-wayland x11-xserver-utils
  libzstd-dev debootstrap strace
  dpkg-dev debian-archive-keyring make
  g++-mingw-w64-i686-posix mingw-w64-i686-dev libz-mingw-w64-dev wine wine32:i386
  # The static Qt (deps/qt.sh) and the libraries the installer links as .a:
  # the xcb libraries, fontconfig, freetype, png and what they need; the
  # AT-SPI headers for Qt's accessibility; meson and bison for libxkbcommon
  # and the Wayland client.
  meson bison libffi-dev libwayland-dev libdbus-1-dev libatspi2.0-dev
  libxcb1-dev libxcb-cursor-dev libxcb-icccm4-dev libxcb-image0-dev libxcb-keysyms1-dev
  libxcb-randr0-dev libxcb-render-util0-dev libxcb-render0-dev libxcb-shape0-dev libxcb-shm0-dev
  libxcb-sync-dev libxcb-util-dev libxcb-xfixes0-dev libxcb-xinerama0-dev libxcb-xinput-dev
  libxcb-xkb-dev libxau-dev libxdmcp-dev libbsd-dev libmd-dev
  libfontconfig-dev libfreetype-dev libpng-dev libexpat1-dev libbrotli-dev libbz2-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# Wine's 32-bit half (the Windows build is i686) comes from the i386
# architecture; adding it again is a no-op, and apt's lists are fetched
# anew below anyway.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
