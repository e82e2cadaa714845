# Sourced by portability.sh: minimal Debian root file systems, made once
# with debootstrap and kept in the user's cache folder, where every clone
# finds them: a second run, in any clone, downloads nothing. A kept root is
# only read (portability.sh lays a private layer over it for its changes).

# What every desktop has, and nothing more: the X11/xcb client libraries,
# the Wayland client, GL/EGL, fontconfig, freetype, glib, dbus and a font.
desktop_packages() {
  local glib=libglib2.0-0
  [ "$1" = bookworm ] || glib=libglib2.0-0t64
  echo "libx11-6,libx11-xcb1,libxcb1,libxext6,libxrender1,libxkbcommon0,libxkbcommon-x11-0"\
",libxcb-shm0,libxcb-render0,libxcb-xfixes0,libxcb-shape0,libxcb-sync1,libxcb-randr0,libxcb-xkb1"\
",libxcb-glx0,libwayland-client0,libwayland-cursor0,libwayland-egl1,libgl1,libegl1,libopengl0"\
",libfontconfig1,libfreetype6,$glib,libdbus-1-3,fonts-dejavu-core"
}

# The mirror and the cache folder are the ones our own dependency builds use.
source "$(dirname "${BASH_SOURCE[0]}")/../../deps/source-package.sh"

# The folder of the kept roots, one for each suite and desktop set.
debian_roots_cache() {
  local cache
  cache=$(maltrev_cache) || return 1
  echo "$cache/debian-roots"
}

# make_root SUITE [PACKAGES]: prints the folder of a complete minimal SUITE
# root with PACKAGES (comma-separated; the desktop set when not given), made
# first if no run made it before. Runs in several clones at once make it
# once: the others wait for it.
make_root() {
  local suite=$1 cache packages dir
  cache=$(debian_roots_cache) || return 1
  packages=${2:-$(desktop_packages "$suite")}
  dir=$cache/$suite-$(printf '%s' "$packages" | sha256sum | cut -c1-16)
  mkdir -p "$cache"
  (
    flock 9
    [ -f "$dir/.complete" ] && exit 0
    rm -rf "$dir.partial"
    echo "making a minimal $suite root in $dir (once for every clone)" >&2
    debootstrap --variant=minbase --include="$packages" \
      "$suite" "$dir.partial" "$(debian_mirror)" >"$dir.log" 2>&1 ||
      { tail -n 20 "$dir.log" >&2; echo "debootstrap $suite failed; see $dir.log" >&2; exit 1; }
    # The archives were only needed to install; the root stays small.
    rm -rf "$dir.partial"/var/cache/apt/archives/*.deb
    printf '%s\n' "$packages" >"$dir.partial/.complete"
    mv "$dir.partial" "$dir"
  ) 9>"$dir.lock" || return 1
  echo "$dir"
}
