# Sourced: libxkbcommon and libxkbcommon-x11, static (Debian ships no .a),
# for Qt's keyboard handling. Keymaps and compose tables are read from the
# host's own folders (xkb-data, libx11-data), not below our cache.
source "$(dirname "${BASH_SOURCE[0]}")/source-package.sh"

xkbcommon_version=1.5.0-1
xkbcommon_options=(-Ddefault_library=static -Denable-x11=true -Denable-wayland=false -Denable-tools=false
  -Denable-docs=false -Denable-xkbregistry=false -Dxkb-config-root=/usr/share/X11/xkb
  -Dx-locale-root=/usr/share/X11/locale)

xkbcommon_prefix() {
  built_prefix xkbcommon "libxkbcommon $xkbcommon_version ${xkbcommon_options[*]}" \
    build_meson_package libxkbcommon "$xkbcommon_version" bookworm "${xkbcommon_options[@]}"
}
