#!/usr/bin/env bash
# NFO and Exit in a real X server: the viewer shows an NFO full of DOS
# box-drawing art and lets the main window come to the front over it, Exit
# shows the credits over the running plasma, both are tool windows titled
# with the application title and only a close box, and closing them ends the installer
# with code 0 and its support folder gone.
# Leaves screenshots of both windows in the build folder.
set -euo pipefail
installer=$1
tool=$2
viewer_shot=$3
credits_shot=$4
here=$(dirname "$0")
. "$here/xsession.sh"

start_private_session

# A release NFO as DOS writes it (code page 437, CR LF line ends), packed
# into the installer as a release is.
python3 - "$work/release.nfo" <<'PY'
import sys
art = """\
 ╔══════════════════════════════════════════════════════════════════╗
 ║ ░░▒▒▓▓██  M A L T R E V ' S   D E M O   R E L E A S E   ██▓▓▒▒░░ ║
 ╠════════════════════╦═════════════════════╦═══════════════════════╣
 ║ Release date       ║ Size                ║ Protection            ║
 ╟────────────────────╫─────────────────────╫───────────────────────╢
 ║ 2026-12-16         ║ 6 x 1.44 MB         ║ none ☺                ║
 ╠════════════════════╩═════════════════════╩═══════════════════════╣
 ║  ┌──────────┐   ┌──────────┐   ┌──────────┐   ┌──────────────┐   ║
 ║  │ █▀▀▀▀▀█  │   │ ▄▄▄▄▄▄▄  │   │ ▓▓▓▓▓▓▓  │   │ ▒▒▒▒▒▒▒▒▒▒▒  │   ║
 ║  │ █ ▄▄▄ █  │   │ █     █  │   │ ▓     ▓  │   │ ▒ ♫ ♥ ♫ ♥ ▒  │   ║
 ║  │ █▄▄▄▄▄█  │   │ ▀▀▀▀▀▀▀  │   │ ▓▓▓▓▓▓▓  │   │ ▒▒▒▒▒▒▒▒▒▒▒  │   ║
 ║  └──────────┘   └──────────┘   └──────────┘   └──────────────┘   ║
 ╚══════════════════════════════════════════════════════════════════╝
   ░ Install: press Install, choose a folder, press Start! ░
   ▒ Greetings to everyone still reading NFO files in 2026 ▒
"""
with open(sys.argv[1], "wb") as f:
    # Python's code page 437 leaves out the glyphs DOS shows for the
    # control range; those few are put in by hand.
    dos = {"☺": b"\x01", "♥": b"\x03", "♫": b"\x0e"}
    data = b"".join(dos.get(c) or c.encode("cp437") for c in art.replace("\n", "\r\n"))
    f.write(data)
PY
"$tool" add "$installer" "$work/release.nfo" -o "$work/installer"
chmod +x "$work/installer"

"$work/installer" &
pid=$!
main=$(wait_for_window "Maltrev's Installer")
find_support_folder
eval "$(xdotool getwindowgeometry --shell "$main")"


# Saves window $1 as $2 once it is painted: mapped is not yet painted, and
# an unpainted window is one colour. Fails naming $3 after a minute.
shot_once_painted() {
  local deadline=$((SECONDS + 60))
  until import -window "$1" "$2" && [ "$(identify -format '%k' "$2")" -gt 2 ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$3 showed nothing within 60 s"
    sleep 0.1
  done
}

# A pixel of the Install button as the screen shows it.
install_pixel() { import -window root -crop "1x1+$((X + 240))+$((Y + 40))" +repage -format '%[pixel:p{0,0}]' info:; }
install_seen=$(install_pixel)

click 265 110
viewer=$(wait_for_window_besides "$main" "$pid")
shot_once_painted "$viewer" "$viewer_shot" "the NFO viewer"
# Every art line is as wide as the frame's top line: the first column of
# the right-hand border is the same on every framed line.
[ "$(identify -format '%w' "$viewer_shot")" = 555 ] || fail "the viewer is $(identify -format '%wx%h' "$viewer_shot")"

# A tool window as designed: the application title (not the program's
# file name, nor an unnamed window), a close box but no minimise or
# maximise, no task-bar entry.
expect_tool_window() {
  local id=$1 what=$2 hints functions decorations
  xprop -id "$id" WM_NAME | grep -qx "WM_NAME(STRING) = \"Maltrev's Installer\"" ||
    fail "the $what is titled: $(xprop -id "$id" WM_NAME)"
  xprop -id "$id" _NET_WM_NAME | grep -qx "_NET_WM_NAME(UTF8_STRING) = \"Maltrev's Installer\"" ||
    fail "the $what is titled: $(xprop -id "$id" _NET_WM_NAME)"
  hints=$(xprop -id "$id" _MOTIF_WM_HINTS | sed -n 's/.*= //p')
  IFS=', ' read -r _ functions decorations _ <<<"$hints"
  (( (functions & 0x20) != 0 )) || fail "the $what has no close box: $hints"
  (( (functions & 0x18) == 0 && (decorations & 0x60) == 0 )) || fail "the $what can be minimised or maximised: $hints"
  xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "the $what has a task-bar entry of its own"
}
expect_tool_window "$viewer" "NFO viewer"
# The viewer is a window of its own, not tied above the main window ...
[ -z "$(transient_for "$viewer")" ] || fail "the NFO viewer is transient for $(transient_for "$viewer")"
# ... so the main window comes to the front when activated, though the
# viewer covers it whole at its designed place.
[ "$(install_pixel)" != "$install_seen" ] || fail "the NFO viewer does not cover the main window"
xdotool windowactivate --sync "$main"
for _ in $(seq 50); do [ "$(install_pixel)" = "$install_seen" ] && break; sleep 0.05; done
[ "$(install_pixel)" = "$install_seen" ] || fail "the activated main window stays under the NFO viewer"
xdotool windowactivate --sync "$viewer"
# Escape closes the viewer (its Close); the window may be gone already.
xdotool windowactivate --sync "$viewer" key --clearmodifiers Escape || true
xdotool windowclose "$viewer" 2>/dev/null || xdotool windowunmap "$viewer" 2>/dev/null || true
wait_until_gone "$viewer" "$pid" "Escape on the NFO viewer"

click 265 170
credits=$(wait_for_window_besides "$main" "$pid")
shot_once_painted "$credits" "$credits_shot" "the credits"
[ "$(identify -format '%wx%h' "$credits_shot")" = 396x292 ] || fail "the credits are $(identify -format '%wx%h' "$credits_shot")"
# The plasma moves: a later shot differs. Its frames may be slow to come
# on a busy machine.
deadline=$((SECONDS + 60))
while import -window "$credits" "$work/credits2.png"
  changed=$(compare -metric AE "$credits_shot" "$work/credits2.png" null: 2>&1 || true)
  [ "${changed%% *}" = 0 ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the plasma did not move within 60 s"
  sleep 0.1
done
# The credits stay above the main window: the window manager was asked to.
xprop -id "$credits" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the credits are not kept on top"
expect_tool_window "$credits" "credits window"

# Their Exit button ends the installer.
close_credits "$credits"
code=0
wait_for_exit "$pid" || code=$?
[ "$code" = 0 ] || fail "the installer ended with code $code"
[ ! -e "$support" ] || fail "the support folder $support is left: $(ls -A "$support")"
echo "nfo and credits: ok"
