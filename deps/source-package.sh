# Sourced by the scripts that build our own static dependencies from
# Debian's source packages. One rule for all of them:
#  - a source package is fetched by name and exact version with apt-get
#    source, through a private sources list and lists folder made from the
#    mirror this machine already uses (never the system's apt configuration,
#    never a host name of ours); apt checks every file against the suite's
#    signed index, with the Debian archive keyring;
#  - what is fetched, unpacked and built is kept in the user's cache folder,
#    keyed by package, version and build recipe, so every clone finds it and
#    a second run downloads and builds nothing;
#  - runs in several clones at once build once: the others wait on a lock.

# The mirror this machine already uses.
debian_mirror() {
  local uri
  uri=$(awk '/^URIs:/ && $2 ~ /\/debian\/?$/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $3 !~ /security/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  echo "${uri:-http://deb.debian.org/debian}"
}

# The user's own cache folder for everything this project keeps; refused
# when it is a link or not the user's (another user could plant what we
# build with).
maltrev_cache() {
  local cache=${XDG_CACHE_HOME:-$HOME/.cache}/maltrev-installer
  mkdir -p "$cache"
  if [ -L "$cache" ] || [ ! -O "$cache" ]; then
    echo "$cache is not a folder of this user's; remove it, or set XDG_CACHE_HOME to a folder of yours" >&2
    return 1
  fi
  echo "$cache"
}

debian_keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# source_package PACKAGE VERSION SUITE: prints the folder holding the
# unpacked source of PACKAGE at VERSION (with Debian's patches applied),
# fetching it from SUITE's Sources first if no run fetched it before.
source_package() {
  local package=$1 version=$2 suite=$3 cache dir apt
  cache=$(maltrev_cache) || return 1
  dir=$cache/sources/${package}_$version
  mkdir -p "$cache/sources"
  (
    flock 9
    [ -f "$dir/.complete" ] && exit 0
    [ -r "$debian_keyring" ] || { echo "$debian_keyring is missing: install debian-archive-keyring" >&2; exit 1; }
    rm -rf "$dir.partial"
    mkdir -p "$dir.partial/apt/lists/partial" "$dir.partial/apt/cache/archives/partial" "$dir.partial/download"
    apt=$dir.partial/apt
    printf 'deb-src [signed-by=%s] %s %s main\n' "$debian_keyring" "$(debian_mirror)" "$suite" >"$apt/sources.list"
    local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
      -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Dir::State::status=/dev/null
      -o APT::Sandbox::User="$(id -un)" -o Debug::NoLocking=true)
    echo "fetching the source of $package $version from Debian $suite into $dir (once for every clone)" >&2
    apt-get "${options[@]}" -qq update >"$dir.log" 2>&1 &&
      (cd "$dir.partial/download" && apt-get "${options[@]}" -qq source --download-only "$package=$version") >>"$dir.log" 2>&1 ||
      { tail -n 20 "$dir.log" >&2; echo "fetching $package $version failed; see $dir.log" >&2; exit 1; }
    # dpkg-source checks the files against the .dsc that apt checked
    # against the signed index, then applies Debian's patches.
    (cd "$dir.partial/download" && dpkg-source --no-check -x ./*.dsc "$dir.partial/src") >>"$dir.log" 2>&1 ||
      { tail -n 20 "$dir.log" >&2; echo "unpacking $package $version failed; see $dir.log" >&2; exit 1; }
    rm -rf "$dir.partial/apt"
    touch "$dir.partial/.complete"
    mv "$dir.partial" "$dir"
  ) 9>"$dir.lock" || return 1
  echo "$dir/src"
}

# built_prefix NAME RECIPE BUILD_FUNCTION [ARGS...]: prints the install
# prefix of NAME built by BUILD_FUNCTION PREFIX ARGS..., building it first
# if no run built it with the same RECIPE (a text naming the version and
# every configure option: a change of either builds anew beside the old).
# The build installs into its final folder (pkg-config and CMake files name
# it); a folder without the completion mark is a build that was cut short,
# and is made again.
built_prefix() {
  local name=$1 recipe=$2 build=$3 cache dir
  shift 3
  cache=$(maltrev_cache) || return 1
  dir=$cache/built/$name-$(printf '%s' "$recipe" | sha256sum | cut -c1-16)
  mkdir -p "$cache/built"
  (
    flock 9
    [ -f "$dir/.complete" ] && exit 0
    rm -rf "$dir"
    mkdir -p "$dir"
    echo "building $name into $dir (once for every clone; the log is $dir.log)" >&2
    local start=$SECONDS
    "$build" "$dir" "$@" >"$dir.log" 2>&1 ||
      { tail -n 40 "$dir.log" >&2; echo "building $name failed; see $dir.log" >&2; exit 1; }
    printf '%s\n' "$recipe" >"$dir/.complete"
    echo "built $name in $((SECONDS - start)) s" >&2
  ) 9>"$dir.lock" || return 1
  echo "$dir"
}

# build_meson_package PREFIX PACKAGE VERSION SUITE [OPTION...]: a built_prefix
# build function for a source package built with meson, static and
# position-independent, into PREFIX; PREFIX/source-packages names it for
# the licence list.
build_meson_package() {
  local prefix=$1 package=$2 version=$3 suite=$4 src
  shift 4
  src=$(source_package "$package" "$version" "$suite") || return 1
  rm -rf "$prefix.build"
  meson setup "$prefix.build" "$src" --prefix="$prefix" --libdir=lib --buildtype=release \
    -Db_staticpic=true "$@" &&
    meson install -C "$prefix.build" &&
    printf '%s %s *\n' "$package" "$version" >"$prefix/source-packages" &&
    rm -rf "$prefix.build"
}
