# Sourced by portability.sh: Debian root file systems, made once with
# debootstrap and kept in the user's cache folder, where every clone finds
# them: a second run, in any clone, downloads nothing. A kept root is only
# read (portability.sh lays a private layer over it for its changes).
#
# Two kinds: "headless", a minimal root with no desktop at all (no X11,
# Wayland, GL, fontconfig or glib: a server, a container, a CI runner), and
# "xfce", the desktop as Debian installs it without recommends
# (task-xfce-desktop), the way a user who picks XFCE gets it.

# The packages a root of KIND gets beyond debootstrap's minimal base; any
# other KIND is a comma-separated list of packages.
root_packages() {
  case $1 in
    headless) echo "" ;;
    xfce) echo "task-xfce-desktop" ;;
    *) echo "${1//,/ }" ;;
  esac
}

# The mirror and the cache folder are the ones our own dependency builds use.
source "$(dirname "${BASH_SOURCE[0]}")/../../deps/source-package.sh"

# The folder of the kept roots, one for each suite and package set.
debian_roots_cache() {
  local cache
  cache=$(maltrev_cache) || return 1
  echo "$cache/debian-roots"
}

# Installs PACKAGES into the root DIR with its own apt, without
# recommends, no service started; in a mount namespace of its own, so the
# /proc and /dev it needs go away with it.
install_into_root() {
  local dir=$1
  shift
  printf '#!/bin/sh\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
  chmod 755 "$dir/usr/sbin/policy-rc.d"
  unshare --mount --propagation private sh -c '
    dir=$1; shift
    mount -t proc proc "$dir/proc" && mount --rbind /dev "$dir/dev" &&
    chroot "$dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 \
      sh -c "apt-get update -qq && apt-get install -y -qq --no-install-recommends \"\$@\"" sh "$@"' sh "$dir" "$@" &&
    rm -f "$dir/usr/sbin/policy-rc.d"
}

# make_root SUITE KIND: prints the folder of a complete SUITE root of KIND,
# made first if no run made it before. Runs in several clones at once make
# it once: the others wait for it.
make_root() {
  local suite=$1 kind=$2 cache packages dir
  cache=$(debian_roots_cache) || return 1
  packages=$(root_packages "$kind") || return 1
  dir=$cache/$suite-$kind-$(printf 'minbase then apt-get install --no-install-recommends %s' "$packages" | sha256sum | cut -c1-16)
  mkdir -p "$cache"
  (
    flock 9
    [ -f "$dir/.complete" ] && exit 0
    rm -rf "$dir.partial"
    echo "making a $kind $suite root in $dir (once for every clone)" >&2
    local start=$SECONDS
    debootstrap --variant=minbase "$suite" "$dir.partial" "$(debian_mirror)" >"$dir.log" 2>&1 ||
      { tail -n 20 "$dir.log" >&2; echo "debootstrap $suite failed; see $dir.log" >&2; exit 1; }
    if [ -n "$packages" ]; then
      # shellcheck disable=SC2086
      install_into_root "$dir.partial" $packages >>"$dir.log" 2>&1 ||
        { tail -n 20 "$dir.log" >&2; echo "installing $packages into the $suite root failed; see $dir.log" >&2; exit 1; }
    fi
    # The archives were only needed to install; the root stays small.
    rm -rf "$dir.partial"/var/cache/apt/archives/*.deb "$dir.partial"/var/lib/apt/lists/*_*
    printf '%s\n' "$packages" >"$dir.partial/.complete"
    mv "$dir.partial" "$dir"
    echo "made the $kind $suite root in $((SECONDS - start)) s" >&2
  ) 9>"$dir.lock" || return 1
  echo "$dir"
}
