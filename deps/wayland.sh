# Sourced: the Wayland client libraries, static (Debian ships no .a of
# them), for Qt's Wayland platform plugin. The cursor library looks for
# themes where the host keeps them, not below our cache.
source "$(dirname "${BASH_SOURCE[0]}")/source-package.sh"

wayland_version=1.21.0-1
wayland_options=(-Ddefault_library=static -Dscanner=false -Dtests=false -Ddocumentation=false
  -Ddtd_validation=false -Dicon_directory=/usr/share/icons)

# Prints the prefix (lib/pkgconfig holds wayland-client.pc and wayland-cursor.pc).
wayland_prefix() {
  built_prefix wayland "wayland $wayland_version ${wayland_options[*]}" \
    build_meson_package wayland "$wayland_version" bookworm "${wayland_options[@]}"
}
