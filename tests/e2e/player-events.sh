#!/usr/bin/env bash
# What the real zorvane binary sends a screen reader while a song plays, counted on the
# accessibility bus with the event types Orca listens to: without the focus the seek bar's moves
# are not told (the bar still reads the time when asked), nor is the play/pause button's name
# while it stays the same; the bar taking the focus tells no value besides the focus (Orca 48
# would say it after the bar); with the focus Home is told at once and the bar's moves while the
# song plays on, each a new time. A screen reader handles every event it is sent, and one sent
# ten times a second puts all it says seconds behind on a busy machine.
# Runs inside scripts/with-desktop and scripts/with-accessibility-bus.
#   player-events.sh ZORVANE ZORVANE_SITE WORK_DIR PUBLISHER_URL PLAYDATA_PORT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
take_run_arguments "$@"
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null || {
  echo "player-events: no python3-gi with Atspi here" >&2
  exit 77
}

site_pid= zorvane_pid= recorder=
site_pids=()
cleanup() { stop_pids $recorder $zorvane_pid "${site_pids[@]}"; }
trap cleanup EXIT

main_window() {
  wid=$(xdotool search --onlyvisible --pid "$zorvane_pid" --name '^Zorvane$' 2>/dev/null | head -1)
  [ -n "$wid" ]
}
# record NAME SECONDS [KEY...]: the events of SECONDS into NAME.events (their counts a second
# into NAME.counts), the keys pressed once the recorder listens.
record() {
  local name=$1 seconds=$2
  shift 2
  rm -f "$name.ready"
  "$here/accessible-events.py" "$seconds" "$name.ready" >"$name.events" 2>"$name.counts" &
  recorder=$!
  wait_for 10 "the event recorder to listen" test -s "$name.ready"
  [ $# -eq 0 ] || xdotool key --clearmodifiers "$@"
  wait "$recorder" || fail "the event recorder failed: $(cat "$name.counts")"
  recorder=
  echo "$name, $seconds s: events a second"
  sed 's/^/  /' "$name.counts"
}
# values NAME: the seek bar's value changes recorded, one value a line.
values() { awk -F'\t' '$2 == "object:property-change:accessible-value" && $4 == "播放进度" { print $5 }' "$1.events"; }
# button_names NAME: the play/pause button's name changes recorded.
button_names() {
  awk -F'\t' '$2 == "object:property-change:accessible-name" && ($4 == "播放" || $4 == "暂停")' "$1.events" | grep -c . || true
}
# distinct NAME: no value told twice in a row.
distinct() { values "$1" | awk 'NR > 1 && $0 == last { exit 1 } { last = $0 }'; }

start_site site.log "$port" "$site" || fail "the site did not start: $site_error"
"$zorvane" >zorvane.out 2>zorvane.err &
zorvane_pid=$!
wait_for 20 "the main window" main_window
printf '%s' "$origin/album/p_demo.swf" | xclip -selection clipboard
xdotool windowactivate --sync "$wid" key --clearmodifiers ctrl+a ctrl+v Tab space
# The song plays; the focus is on the results pane.
"$here/seek-bar-past.py" 1 20 || fail "the song did not play"

# --- the seek bar without the focus: its moves not told, its time read ---------------------------
record unfocused 2
n=$(values unfocused | grep -c . || true)
echo "unfocused: the seek bar's value told $n times in 2 s: $(values unfocused | tr '\n' ' ')"
[ "$n" -eq 0 ] || fail "the seek bar told its value $n times in 2 s without the focus"
[ "$(button_names unfocused)" -eq 0 ] || fail "the play/pause button's unchanged name told again while playing"
"$here/seek-bar-past.py" 3 5 || fail "the seek bar did not read the song's time without the focus"

# --- the focus moved to the bar: the focus tells where it is, no value besides ------------------
# From the results pane to the bar: play/pause, stop, mute, the seek bar.
record focusing 1.5 Tab Tab Tab Tab
"$here/seek-bar-past.py" 0 10 --focused || fail "the seek bar did not take the focus"
awk -F'\t' '$2 == "object:state-changed:focused" && $4 == "播放进度"' focusing.events | grep -q . ||
  fail "the seek bar's focus not told"
[ "$(values focusing | grep -c . || true)" -eq 0 ] ||
  fail "the seek bar told a value as it took the focus: $(values focusing | tr '\n' ' ')"

# --- with the focus: Home is told at once, and the bar's moves while the song plays on ----------
record focused 4 Home
echo "focused: the seek bar's value told as $(values focused | tr '\n' ' ')"
[ "$(values focused | head -1)" = 0 ] || fail "Home not told as the start"
n=$(values focused | grep -c . || true)
[ "$n" -ge 2 ] || fail "the seek bar with the focus told no move in 4 s of playing"
[ "$n" -le 3 ] || fail "the seek bar with the focus told its value $n times in 4 s (about every 2.5 s)"
distinct focused || fail "the seek bar told one value twice in a row with the focus"
[ "$(button_names focused)" -eq 0 ] || fail "the play/pause button's unchanged name told again while playing"
echo "player-events: the seek bar and the play button told only what changed"
