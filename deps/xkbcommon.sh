# Sourced: libxkbcommon and libxkbcommon-x11, static (Debian ships no .a),
# for Qt's keyboard handling. Keymaps and compose tables are read from the
# host's own folders (xkb-data, libx11-data), not below our cache.
source "$(dirname "${BASH_SOURCE[0]}")/source-package.sh"

xkbcommon_version=1.5.0-1
xkbcommon_options=(-Ddefault_library=static -Denable-x11=true -Denable-wayland=false -Denable-tools=false
  -Denable-docs=false -Denable-xkbregistry=false -Dxkb-config-root=/usr/share/X11/xkb
  -Dx-locale-root=/usr/share/X11/locale)

build_xkbcommon() {
  local prefix=$1 src
  src=$(source_package libxkbcommon "$xkbcommon_version" bookworm) || return 1
  rm -rf "$prefix.build"
  meson setup "$prefix.build" "$src" --prefix="$prefix" --libdir=lib --buildtype=release \
    -Db_staticpic=true "${xkbcommon_options[@]}" &&
    meson install -C "$prefix.build" &&
    printf 'libxkbcommon %s *\n' "$xkbcommon_version" >"$prefix/source-packages" &&
    rm -rf "$prefix.build"
}

xkbcommon_prefix() {
  built_prefix xkbcommon "libxkbcommon $xkbcommon_version ${xkbcommon_options[*]}" build_xkbcommon
}
