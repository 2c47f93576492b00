#!/usr/bin/env bash
# Uses the real zorvane binary as a person would, from outside, against the stand-in site: types
# the demo album's address, presses the run button, reads the results pane back through the
# clipboard, hears the song on the null sink's monitor, meets both notices and the error report
# of a 404, runs again after it, meets the error report of a refused connection once the site is
# gone, and closes the window through the window manager.
# Runs inside a desktop of its own (scripts/with-desktop): DISPLAY, openbox, PulseAudio test_sink.
#   demo-run.sh ZORVANE ZORVANE_SITE WORK_DIR PUBLISHER_URL PLAYDATA_PORT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
take_run_arguments "$@"

site_pid= rec_pid= zorvane_pid=
site_pids=()
cleanup() {
  stop_pids $zorvane_pid $rec_pid "${site_pids[@]}"
}
trap cleanup EXIT

start_site site.log "$port" "$site" || fail "the site did not start: $site_error"
[ "$site_origin" = "$origin" ] || fail "site listens on $site_origin, not $origin"

# --- helpers that act on the window -----------------------------------------------------------
main_window() {
  wid=$(xdotool search --onlyvisible --pid "$zorvane_pid" --name '^Zorvane$' 2>/dev/null | head -1)
  [ -n "$wid" ]
}
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
click_button() { click_control Button1; }
click_field() { click_control Edit1; }
click_results() { click_control Memo1; }
clipboard() { xclip -o -selection clipboard 2>/dev/null || true; }
# The whole results pane as the user copies it: click into it, select all, copy.
copy_results() {
  click_results
  xdotool key --clearmodifiers ctrl+a ctrl+c
  clipboard >results.txt
}
results_are() {
  copy_results
  cmp -s results.txt "$1"
}
expect_results() {
  local expected=$1 what=$2
  local deadline=$((SECONDS + 30))
  until results_are "$expected"; do
    if [ $SECONDS -ge $deadline ]; then
      diff -u "$expected" results.txt >&2 || true
      fail "results pane after $what"
    fi
    sleep 0.1
  done
}
type_address() {
  click_field
  xdotool key --clearmodifiers ctrl+a BackSpace
  [ -z "$1" ] || xdotool type --clearmodifiers --delay 10 "$1"
}
# A box of the program in front of the main window: its id in $box.
box_in_front() {
  box=$(xdotool getactivewindow 2>/dev/null || true)
  [ -n "$box" ] && [ "$box" != "$wid" ] && [ "$(xdotool getwindowname "$box")" = "$1" ]
}
# Copies the box in front with Ctrl+C; true when the copy holds every line of $box_lines.
copy_box_has_lines() {
  local line
  xdotool key --clearmodifiers ctrl+c
  clipboard >box.txt
  for line in "${box_lines[@]}"; do grep -qxF -- "$line" box.txt || return 1; done
}
# Presses the run button, expects a box captioned $1 whose copied text holds the lines that
# follow, and closes it with Enter (its OK button).
expect_box() {
  local caption=$1
  shift
  box_lines=("$@")
  click_button
  wait_for 15 "the box \"$caption\"" box_in_front "$caption"
  printf 'stale' | xclip -selection clipboard
  local deadline=$((SECONDS + 10))
  until copy_box_has_lines; do
    if [ $SECONDS -ge $deadline ]; then
      cat box.txt >&2
      fail "the box \"$caption\" does not hold: ${box_lines[*]}"
    fi
    sleep 0.1
  done
  xdotool key --clearmodifiers Return
  wait_for 10 "the box \"$caption\" to close" active_is "$wid"
}

header() {
  printf 'Zorvane\n%s\n★★★★★★★★★★★★★★★★★★★★\n\n' "$publisher"
}
header >header.txt
{
  header
  printf '〓〓 歌曲文件地址 〓〓\n%s/media/demo/song.wav\n\n〓〓 图片文件地址 〓〓\n' "$origin"
  for i in $(seq -w 1 10); do printf '%s/media/demo/%s.png\n' "$origin" "$i"; done
} >expected-demo.txt

# --- sound: record the null sink from before the first run ------------------------------------
curl -sf -o song.wav "$origin/media/demo/song.wav" || fail "cannot fetch the demo song"
raw=(-t raw -r 44100 -e signed -b 16 -c 2)
parec --latency-msec=20 -d test_sink.monitor --format=s16le --rate=44100 --channels=2 >rec.raw &
rec_pid=$!
wait_for 10 "the first recorded bytes" test -s rec.raw
# Peak amplitude of the last $1 bytes recorded (0.1 s = 17640 bytes).
recent_peak() {
  tail -c "$1" rec.raw | sox "${raw[@]}" - -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }'
}
sounding() { awk -v p="$(recent_peak 17640)" 'BEGIN { exit !(p > 0.02) }'; }
silent_for_a_second() {
  [ "$(stat -c %s rec.raw)" -gt $((176400 * 3)) ] &&
    awk -v p="$(recent_peak 176400)" 'BEGIN { exit !(p < 0.005) }'
}

# --- start: the window, the address field focused ---------------------------------------------
"$zorvane" >zorvane.out 2>zorvane.err &
zorvane_pid=$!
wait_for 20 "the main window" main_window
wait_for 10 "the main window to be active" active_is "$wid"

# --- the demo album: results, song, screenshot ------------------------------------------------
# Typed into the field that has the focus at start, without clicking it first.
xdotool type --clearmodifiers --delay 10 "$origin/album/p_demo.swf"
click_button
expect_results expected-demo.txt "the demo run"
wait_for 10 "the song on the monitor while the pane shows the addresses" sounding
import -window "$wid" zorvane-demo-window.png
wait_for 30 "the song to end" silent_for_a_second
kill "$rec_pid" && wait "$rec_pid" 2>/dev/null || true
rec_pid=

# What was heard against the file the site served: as long, and as loud as the player's volume of
# 50 (half the amplitude) makes it, and with the same rough pitch.
trimmed=(silence 1 0.02 0.5% reverse silence 1 0.02 0.5% reverse)
heard=$(sox "${raw[@]}" rec.raw -n remix 1 "${trimmed[@]}" stat 2>&1)
source=$(sox song.wav -n stat 2>&1)
stat_of() { awk -v k="$2" 'index($0, k) == 1 { print $NF }' <<<"$1"; }
heard_len=$(stat_of "$heard" 'Length (seconds)')
heard_rms=$(stat_of "$heard" 'RMS     amplitude')
heard_freq=$(stat_of "$heard" 'Rough   frequency')
source_len=$(stat_of "$source" 'Length (seconds)')
source_rms=$(stat_of "$source" 'RMS     amplitude')
source_freq=$(stat_of "$source" 'Rough   frequency')
echo "heard ${heard_len}s rms $heard_rms ~${heard_freq}Hz; served ${source_len}s rms $source_rms ~${source_freq}Hz"
awk -v h="$heard_len" -v s="$source_len" 'BEGIN { exit !(h > s - 0.6 && h < s + 0.6) }' ||
  fail "heard ${heard_len}s of sound, the song lasts ${source_len}s"
awk -v h="$heard_rms" -v s="$source_rms" 'BEGIN { r = h / s; exit !(r > 0.35 && r < 0.7) }' ||
  fail "heard RMS $heard_rms against $source_rms served (volume 50 halves it)"
awk -v h="$heard_freq" -v s="$source_freq" 'BEGIN { exit !(h > 0.85 * s && h < 1.15 * s) }' ||
  fail "heard pitch ~${heard_freq}Hz against ~${source_freq}Hz served"
grep -qx 'GET /photo2video/_.php?a=play&id=demo 200' site.log || fail "no play-data request for demo"
grep -qE '^GET /media/demo/song.wav (200|206)$' site.log || fail "the player never fetched the song"

# --- notices: the run ends before the request; the pane keeps the last results ----------------
type_address ""
expect_box "提示" "提示" "请输入该相册视频地址！"
type_address "$origin/album/p_demo.swx"
expect_box "提示" "提示" "Flash地址错误！"
expect_results expected-demo.txt "the notices"

# --- a 404: the error report with the status line and its full stop ---------------------------
type_address "$origin/album/p_gone.swf"
expect_box "Zorvane" "Zorvane" "HTTP/1.1 404 Not Found."
expect_results header.txt "the 404 (header only)"
grep -qx 'GET /photo2video/_.php?a=play&id=gone 404' site.log || fail "no play-data request for gone"

# --- after OK a new run works: the album that redirects to demo --------------------------------
type_address "$origin/album/p_moved.swf"
click_button
expect_results expected-demo.txt "the run after the error report"
grep -qx 'GET /photo2video/_.php?a=play&id=moved 302' site.log || fail "no play-data request for moved"

# --- the site gone: the error report of a refused connection, its text exactly ----------------
stop_pids "${site_pids[@]}"
site_pids=()
type_address "$origin/album/p_demo.swf"
expect_box "Zorvane" "Zorvane" $'Socket Error # 111\r' "Connection refused."
expect_results header.txt "the refused connection (header only)"

# --- close through the window manager ---------------------------------------------------------
xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
timeout 15 tail --pid="$zorvane_pid" -f /dev/null || fail "zorvane still runs after Alt+F4"
rc=0
wait "$zorvane_pid" || rc=$?
zorvane_pid=
[ "$rc" -eq 0 ] || fail "zorvane exited with $rc after closing its window"
echo "demo-run: all passed; screenshot $work/zorvane-demo-window.png"
