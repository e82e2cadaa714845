# Sourced by portability.sh: minimal Debian root file systems, made once
# with debootstrap and kept under build/ so that a second run downloads
# nothing.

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

# The mirror this machine already uses.
debian_mirror() {
  local uri
  uri=$(awk '/^URIs:/ && $2 ~ /\/debian\/?$/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $3 !~ /security/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  echo "${uri:-http://deb.debian.org/debian}"
}

# make_root SUITE DIR: DIR holds a minimal SUITE with the desktop set; a
# root that was completed before with the same set is used as it is.
make_root() {
  local suite=$1 dir=$2
  [ "$(cat "$dir/.complete" 2>/dev/null)" = "$(desktop_packages "$suite")" ] && return 0
  rm -rf "$dir"
  mkdir -p "$(dirname "$dir")"
  echo "making a minimal $suite root in $dir (once)"
  debootstrap --variant=minbase --include="$(desktop_packages "$suite")" \
    "$suite" "$dir" "$(debian_mirror)" >"$dir.log" 2>&1 ||
    { tail -n 20 "$dir.log" >&2; echo "debootstrap $suite failed; see $dir.log" >&2; return 1; }
  # The archives were only needed to install; the root stays small.
  rm -rf "$dir"/var/cache/apt/archives/*.deb
  desktop_packages "$suite" >"$dir/.complete"
}
