# Sourced: a static Qt 6.4.2 (Debian's qt6-base and qt6-wayland) with
# Core, Gui, Widgets, D-Bus (libdbus opened at run time, for
# accessibility) and the xcb, Wayland and offscreen platform plugins; no
# ICU, no OpenGL; optimised for size and without the widgets the installer
# has no use for, as every installer carries it. The installer links it,
# so that the program users start needs only the C library. Qt is built
# against the system's shared libraries where it needs any; the static
# link of the installer takes the .a of each (app/static-link.cmake).
#
# qt_configure_options is the exact configure line of the Qt the installer
# links (THIRD-PARTY.md names it, for the LGPL).
source "$(dirname "${BASH_SOURCE[0]}")/source-package.sh"
source "$(dirname "${BASH_SOURCE[0]}")/wayland.sh"
source "$(dirname "${BASH_SOURCE[0]}")/xkbcommon.sh"

qt_base_version=6.4.2+dfsg-10
qt_wayland_version=6.4.2-1
qt_configure_options=(
  -static -release -gc-binaries -nomake examples -nomake tests
  -no-icu -no-opengl -no-feature-vulkan -dbus-runtime
  -xcb -no-feature-xcb-sm -no-feature-xcb-xlib -fontconfig -system-freetype -qt-harfbuzz
  -qt-pcre -qt-doubleconversion -system-zlib -system-libpng -no-libjpeg -no-gif -no-ico
  -feature-accessibility-atspi-bridge -no-glib -no-gtk -no-libudev -no-evdev -no-libinput -no-mtdev -no-tslib
  -no-linuxfb -no-eglfs -no-kms -no-gbm -no-directfb -no-openssl
  -no-feature-zstd -no-feature-system-libb2 -no-feature-system-textmarkdownreader
  -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent
  -no-feature-xml -no-feature-testlib
  -optimize-size -no-feature-graphicsview -no-feature-mdiarea -no-feature-calendarwidget
  -no-feature-datetimeedit -no-feature-colordialog -no-feature-fontdialog -no-feature-filedialog
  -no-feature-wizard -no-feature-dial -no-feature-lcdnumber
  -no-feature-keysequenceedit -no-feature-fontcombobox -no-feature-undoview -no-feature-columnview
  -no-feature-syntaxhighlighter -no-feature-tablewidget -no-feature-splashscreen
)
qt_wayland_options=(-DFEATURE_wayland_server=OFF -DFEATURE_wayland_egl=OFF)

# build_qt PREFIX WAYLAND_PREFIX XKBCOMMON_PREFIX
build_qt() {
  local prefix=$1 wayland=$2 xkbcommon=$3 base wl
  base=$(source_package qt6-base "$qt_base_version" bookworm) || return 1
  wl=$(source_package qt6-wayland "$qt_wayland_version" bookworm) || return 1
  export PKG_CONFIG_PATH=$wayland/lib/pkgconfig:$xkbcommon/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}
  rm -rf "$prefix.build"
  mkdir -p "$prefix.build/base" "$prefix.build/wayland"
  (cd "$prefix.build/base" && "$base/configure" -prefix "$prefix" "${qt_configure_options[@]}") &&
    cmake --build "$prefix.build/base" && cmake --install "$prefix.build/base" &&
    (cd "$prefix.build/wayland" && "$prefix/bin/qt-configure-module" "$wl" -- "${qt_wayland_options[@]}") &&
    cmake --build "$prefix.build/wayland" && cmake --install "$prefix.build/wayland" &&
    printf 'qt6-wayland %s *[Ww]ayland*\nqt6-base %s *\n' "$qt_wayland_version" "$qt_base_version" >"$prefix/source-packages" &&
    rm -rf "$prefix.build"
}

# Prints the prefix of the static Qt, building it (and libxkbcommon and
# the Wayland client before it) if no run did.
qt_prefix() {
  local wayland xkbcommon prefix
  wayland=$(wayland_prefix) || return 1
  xkbcommon=$(xkbcommon_prefix) || return 1
  prefix=$(built_prefix qt "qtbase $qt_base_version qtwayland $qt_wayland_version ${qt_configure_options[*]} ${qt_wayland_options[*]} $wayland $xkbcommon" \
    build_qt "$wayland" "$xkbcommon") || return 1
  echo "$prefix"
}

# The prefixes a static link of that Qt needs, for CMAKE_PREFIX_PATH and
# PKG_CONFIG_PATH: Qt's, the Wayland client's and libxkbcommon's.
qt_prefixes() {
  local qt
  qt=$(qt_prefix) || return 1
  echo "$qt;$(wayland_prefix);$(xkbcommon_prefix)"
}
