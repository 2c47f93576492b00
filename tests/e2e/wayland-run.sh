#!/usr/bin/env bash
# The real zorvane binary as a Wayland client, the way Debian's Wayland desktop runs it: Qt's own
# wayland platform plugin, no X display in its environment. The compositor is weston, shown as a
# window of the test desktop's X server (weston's headless backend has no seat: no keyboard, no
# clipboard); its kiosk shell gives the program the keyboard. The album address is pasted from
# the Wayland clipboard (wl-copy), Tab and Space press 确定, the results pane is copied back
# through the Wayland clipboard and the song is heard on the null sink.
# Runs inside a desktop of its own (scripts/with-desktop): DISPLAY, PulseAudio test_sink.
#   wayland-run.sh ZORVANE ZORVANE_SITE WORK_DIR PUBLISHER_URL PLAYDATA_PORT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
take_run_arguments "$@"
: "${XDG_RUNTIME_DIR:?needs a runtime folder: run under scripts/with-desktop}"

socket=zorvane-wayland-$$

site_pid= weston_pid= zorvane_pid= rec_pid= copy_pid=
site_pids=()
cleanup() {
  stop_pids $zorvane_pid $copy_pid $rec_pid $weston_pid "${site_pids[@]}"
}
trap cleanup EXIT

start_site site.log "$port" "$site" || fail "the site did not start: $site_error"

# --- the compositor -----------------------------------------------------------------------------
weston --backend=x11-backend.so --use-pixman --width=800 --height=600 \
  --shell=kiosk-shell.so --socket="$socket" --idle-time=0 --no-config --log="$work/weston.log" &
weston_pid=$!
weston_window() { grep -q 'x11 output .*window id' weston.log 2>/dev/null && [ -S "$XDG_RUNTIME_DIR/$socket" ]; }
wait_for 20 "weston's output window and socket" weston_window
output=$(sed -n 's/.*x11 output .*window id \([0-9]*\).*/\1/p' weston.log | head -1)
echo "weston $(weston --version | awk '{ print $2 }'), output window $output, socket $socket"
# A Wayland client's environment: weston's socket, and no X display to fall back on.
wayland=(env -u DISPLAY WAYLAND_DISPLAY="$socket")
clipboard() { "${wayland[@]}" timeout 5 wl-paste --no-newline 2>/dev/null || true; }
# Sets the Wayland clipboard; the wl-copy that serves it is kept (and replaced by the next one).
set_clipboard() {
  [ -z "$copy_pid" ] || stop_pids "$copy_pid"
  "${wayland[@]}" wl-copy --foreground -- "$1" &
  copy_pid=$!
  wait_for 5 "the clipboard to hold \"$1\"" clipboard_is "$1"
}
clipboard_is() { [ "$(clipboard)" = "$1" ]; }

# --- sound: record the null sink from before the program starts ----------------------------------
raw=(-t raw -r 44100 -e signed -b 16 -c 2)
parec --latency-msec=20 -d test_sink.monitor --format=s16le --rate=44100 --channels=2 >rec.raw &
rec_pid=$!
wait_for 10 "the first recorded bytes" test -s rec.raw
sounding() {
  local peak
  peak=$(tail -c 17640 rec.raw | sox "${raw[@]}" - -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
  awk -v p="$peak" 'BEGIN { exit !(p > 0.02) }'
}

# --- start: a Wayland window -----------------------------------------------------------------------
# The album address goes on the clipboard first: wl-copy and wl-paste each take weston's keyboard
# focus for a moment (weston has no data-control protocol), and a key pressed while they hold it
# reaches nobody; the program is offered the clipboard when it first gets the keyboard.
set_clipboard "$origin/album/p_demo.swf"
# The program's own Wayland protocol log (libwayland's) says when it has the keyboard and the
# clipboard's offer. libwayland 1.21 writes an object as wl_keyboard@12, 1.23 as wl_keyboard#12.
"${wayland[@]}" WAYLAND_DEBUG=client QT_QPA_PLATFORM=wayland "$zorvane" >zorvane.out 2>zorvane.err &
zorvane_pid=$!
errors() { grep -v -E '^\[ *[0-9.]+\] ' zorvane.err | tail -20; }
has_keyboard() { grep -oE 'wl_keyboard[@#][0-9]+\.(enter|leave)\(' zorvane.err | tail -1 | grep -q enter; }
keyboard_and_clipboard() {
  has_keyboard && grep -qE 'wl_data_device[@#][0-9]+\.selection\(wl_data_offer[@#]' zorvane.err
}
# The kiosk shows a black output until the window is mapped; where the window lands and how large
# it is drawn is the shell's (weston 10's kiosk centres it at its size, weston 14's fills the output).
output_brightness() {
  import -window "$output" output.png 2>/dev/null && convert output.png -format '%[fx:mean]' info: 2>/dev/null
}
window_shown() { awk -v m="$(output_brightness)" 'BEGIN { exit !(m > 0.2) }'; }
deadline=$((SECONDS + 20))
until window_shown; do
  [ $SECONDS -lt $deadline ] || fail "weston's output shows no window within 20 s (mean $(output_brightness))"
  kill -0 "$zorvane_pid" 2>/dev/null || fail "zorvane ended: $(errors)"
  sleep 0.1
done
plugins=$(grep -o 'libq[a-z0-9-]*\.so' "/proc/$zorvane_pid/maps" | sort -u | tr '\n' ' ')
# Qt up to 6.8 has two (libqwayland-generic.so, libqwayland-egl.so); 6.11 one, libqwayland.so.
case $plugins in *libqwayland-* | *libqwayland.so*) ;; *) fail "no Qt wayland platform plugin loaded: $plugins" ;; esac
case $plugins in *libqxcb*) fail "the X11 platform plugin is loaded: $plugins" ;; esac

# --- paste the address, press 确定 ---------------------------------------------------------------
xdotool windowactivate --sync "$output"
wait_for 10 "the program to have the keyboard and the clipboard's offer" keyboard_and_clipboard
# The address field has the keyboard focus at start; Tab goes on to the button.
xdotool key --clearmodifiers ctrl+v Tab space

# --- the results pane, copied back through the clipboard ----------------------------------------
{
  printf 'Zorvane\n%s\n★★★★★★★★★★★★★★★★★★★★\n\n' "$publisher"
  printf '〓〓 歌曲文件地址 〓〓\n%s/media/demo/song.wav\n\n〓〓 图片文件地址 〓〓\n' "$origin"
  for i in $(seq -w 1 10); do printf '%s/media/demo/%s.png\n' "$origin" "$i"; done
} >expected.txt
# The button is disabled while the run lasts, so the focus moves on to the results pane.
results_listed() {
  set_clipboard stale
  wait_for 5 "the program to have the keyboard again" has_keyboard
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.2
  clipboard >results.txt
  cmp -s results.txt expected.txt
}
deadline=$((SECONDS + 30))
until results_listed; do
  if [ $SECONDS -ge $deadline ]; then
    diff -u expected.txt results.txt >&2 || true
    fail "the results pane after the pasted address"
  fi
done
grep -qx 'GET /photo2video/_.php?a=play&id=demo 200' site.log || fail "no play-data request for demo"

# --- the song --------------------------------------------------------------------------------------
wait_for 15 "the song on the null sink's monitor" sounding
grep -qE '^GET /media/demo/song.wav (200|206)$' site.log || fail "the player never fetched the song"
kill -0 "$zorvane_pid" 2>/dev/null || fail "zorvane ended: $(errors)"
echo "wayland-run: pasted, listed and played under weston; plugins: $plugins"
