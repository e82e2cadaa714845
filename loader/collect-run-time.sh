#!/usr/bin/env bash
# Works out what the installer's run-time holds, from what the application
# really loads: ldd over the application, the support libraries, the Qt
# plugins it uses and the libraries it opens by name, each library judged
# against the reviewed list (run-time-libraries.txt). A library that is
# neither bundled nor left to the host fails the build, named.
#   collect-run-time.sh LIST APPLICATION QT_PLUGIN_DIR OUT_DIR [SUPPORT_LIBRARY...]
# Writes OUT_DIR/entries (name in the run-time, a tab, the file), plus the
# run-time's qt.conf and host-libraries, and OUT_DIR/bundled-files (every
# bundled file, for the licence list).
set -euo pipefail
list=$1 app=$2 plugin_dir=$3 out=$4
shift 4
support=("$@")

mkdir -p "$out"
host=() bundle=() plugins=() opened=()
while read -r kind value _; do
  case "$kind" in
    host) host+=("$value") ;;
    bundle) bundle+=("$value") ;;
    plugin) plugins+=("$value") ;;
    dlopen) opened+=("$value") ;;
    '' | '#'*) ;;
    *) echo "$list: unknown line kind '$kind'" >&2; exit 1 ;;
  esac
done <"$list"

matches() {
  local name=$1 pattern
  shift
  for pattern in "$@"; do
    # shellcheck disable=SC2053
    [[ $name == $pattern ]] && return 0
  done
  return 1
}

# The file of a library the application opens by name, as the system finds it.
system_library() {
  # (awk reads to the end: ldconfig must not meet a closed pipe.)
  # (ldconfig is in /sbin, which a normal user's PATH may lack.)
  PATH=$PATH:/sbin:/usr/sbin ldconfig -p | awk -v n="$1" '$1 == n && /x86-64/ && !found {print $NF; found = 1}'
}

roots=("$app" "${support[@]}")
for p in "${plugins[@]}"; do
  [ -f "$plugin_dir/$p" ] || { echo "the Qt plugin $plugin_dir/$p is not installed" >&2; exit 1; }
  roots+=("$plugin_dir/$p")
done
for name in "${opened[@]}"; do
  file=$(system_library "$name")
  [ -n "$file" ] || { echo "the library $name (opened by name) is not installed" >&2; exit 1; }
  roots+=("$file")
done

declare -A bundled=() host_needed=() unknown=() origin=()
for root in "${roots[@]}"; do
  case "$root" in "$app"|"$plugin_dir"/*) ;; *)
    # A library opened by name is bundled itself, not only what it needs.
    name=$(basename "$root")
    for n in "${opened[@]}"; do [ "$(system_library "$n")" = "$root" ] && bundled[$n]=$(readlink -f "$root") && origin[$n]=${bundled[$n]}; done
  esac
  while read -r line; do
    case "$line" in
      *"=> not found"*) unknown[${line%% *}]="not found, needed by $root" ;;
      *" => /"*)
        name=${line%% =>*}
        file=${line#*=> }
        file=${file% (*}
        # A bundle line is the more particular (libxcb-icccm against libxcb-*).
        if matches "$name" "${bundle[@]}"; then bundled[$name]=$(readlink -f "$file"); origin[$name]=${bundled[$name]}
        elif matches "$name" "${host[@]}"; then :
        else unknown[$name]="$file, needed by $root"
        fi ;;
    esac
  done < <(ldd "$root")
done

if [ ${#unknown[@]} -gt 0 ]; then
  for name in "${!unknown[@]}"; do
    echo "The library $name (${unknown[$name]}) is neither bundled nor left to the host:" \
         "add it to one side of $list after review." >&2
  done
  exit 1
fi

# A bundled library with a search path of its own (libpulse names the
# host's private pulseaudio folder in DT_RUNPATH, which also shuts out the
# application's DT_RPATH) gets its copy's path set to its own folder.
rm -rf "$out/patched"
mkdir -p "$out/patched"
for name in "${!bundled[@]}"; do
  if readelf -d "${bundled[$name]}" | grep -qE '\((RUNPATH|RPATH)\)'; then
    cp "${bundled[$name]}" "$out/patched/$name"
    patchelf --force-rpath --set-rpath '$ORIGIN' "$out/patched/$name"
    bundled[$name]=$out/patched/$name
  fi
done

printf '[Paths]\nPrefix = .\nPlugins = plugins\n' >"$out/qt.conf"
# The host libraries that what the run-time holds names itself (what those
# need in turn is the host's own business, and differs between releases).
needs() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
for file in "$app" "${bundled[@]}" $(for p in "${plugins[@]}"; do echo "$plugin_dir/$p"; done) "${support[@]}"; do
  for name in $(needs "$file"); do
    matches "$name" "${bundle[@]}" || host_needed[$name]=1
  done
done
printf '%s\n' "${!host_needed[@]}" | LC_ALL=C sort >"$out/host-libraries"
{
  # First: the loader checks it while the rest is unpacked.
  printf 'host-libraries\t%s\n' "$out/host-libraries"
  printf 'installer-app\t%s\n' "$app"
  printf 'qt.conf\t%s\n' "$out/qt.conf"
  for name in $(printf '%s\n' "${!bundled[@]}" | LC_ALL=C sort); do
    printf 'lib/%s\t%s\n' "$name" "${bundled[$name]}"
  done
  for p in "${plugins[@]}"; do printf 'plugins/%s\t%s\n' "$p" "$plugin_dir/$p"; done
} >"$out/entries.new"
{
  cut -f2 "$out/entries.new" | grep -v "^$out/" | grep -vx "$app"
  for name in "${!bundled[@]}"; do
    case "${bundled[$name]}" in "$out/patched/"*) echo "${origin[$name]}" ;; esac
  done
} >"$out/bundled-files"
mv "$out/entries.new" "$out/entries"
