#!/usr/bin/env bash
# A run writes no file of Zorvane's own: traces every file the real zorvane binary opens for
# writing, creates, renames or removes (strace, all threads) from start to close, while it runs
# the demo album against the stand-in site and plays its song. Only what the media and desktop
# frameworks keep for themselves is allowed (listed below with the reason); anything else fails.
# Runs inside a desktop of its own (scripts/with-desktop), whose HOME and XDG_RUNTIME_DIR are
# fresh, so every cache is written from scratch.
#   no-file-writes.sh ZORVANE ZORVANE_SITE WORK_DIR PLAYDATA_PORT
set -euo pipefail
zorvane=$(realpath "$1")
site=$(realpath "$2")
work=$3
port=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../e2e/lib.sh
. "$here/../e2e/lib.sh"
: "${DISPLAY:?needs a display: run under scripts/with-desktop}"
: "${HOME:?}" "${XDG_RUNTIME_DIR:?}"
rm -rf "$work" && mkdir -p "$work" && cd "$work"

origin="http://127.0.0.1:$port"
site_pids=()
strace_pid=
cleanup() {
  for pid in $strace_pid "${site_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# The port is fixed by the build; another test run on this machine may hold it for a while.
site_up() {
  if grep -q '^zorvane-site: listening on ' site.log 2>/dev/null; then return 0; fi
  if ! kill -0 "$site_pid" 2>/dev/null; then
    grep -q 'Address already in use' site.log.err || fail "the site did not start: $(cat site.log.err)"
    "$site" --port "$port" >site.log 2>site.log.err &
    site_pid=$!
    site_pids+=("$site_pid")
  fi
  return 1
}
"$site" --port "$port" >site.log 2>site.log.err &
site_pid=$!
site_pids+=("$site_pid")
wait_for 120 "the site to listen on port $port" site_up

# One trace file per thread (-ff), so that no call is split across lines.
calls=open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,link,linkat
calls+=,symlink,symlinkat,unlink,unlinkat,truncate
strace -ff -qq -e trace="$calls" -o "$work/trace" "$zorvane" >zorvane.out 2>zorvane.err &
strace_pid=$!

main_window() {
  wid=$(xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | head -1)
  [ -n "$wid" ]
}
wait_for 30 "the main window" main_window
results_listed() {
  click_control Memo1
  xdotool key --clearmodifiers ctrl+a ctrl+c
  xclip -o -selection clipboard 2>/dev/null | grep -qxF "$origin/media/demo/10.png"
}

click_control Edit1
xdotool type --clearmodifiers --delay 10 "$origin/album/p_demo.swf"
click_control Button1
wait_for 30 "the play-data request" grep -qx 'GET /photo2video/_.php?a=play&id=demo 200' site.log
wait_for 30 "the player to fetch the song" grep -qE '^GET /media/demo/song.wav (200|206)$' site.log
wait_for 30 "the results pane to list the pictures" results_listed

xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
rc=0
timeout 30 tail --pid="$strace_pid" -f /dev/null || fail "zorvane still runs after Alt+F4"
wait "$strace_pid" || rc=$?
strace_pid=
[ "$rc" -eq 0 ] || fail "zorvane exited with $rc"

# Every call that can write, create or remove a file: "call path" per line.
cat trace.* | awk '
  /^(open|openat|openat2)\(/ && !/O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND/ { next }
  /^[a-z0-9]+\(/ {
    call = substr($0, 1, index($0, "(") - 1)
    rest = $0
    while (match(rest, /"[^"]*"/)) {
      print call, substr(rest, RSTART + 1, RLENGTH - 2)
      rest = substr(rest, RSTART + RLENGTH)
    }
  }' | sort -u >writes.txt

# What the frameworks keep for themselves, and why it is theirs.
allowed() {
  case "$1" in
    /dev/null | /dev/dri/* | /dev/snd/*) echo "a device, not a file" ;;
    /dev/shm/pulse-shm-*) echo "PulseAudio client shared memory" ;;
    "$HOME/.cache" | "$HOME/.cache/gstreamer-1.0" | "$HOME/.cache/gstreamer-1.0/registry."*)
      echo "GStreamer plugin registry" ;;
    "$HOME/.cache/fontconfig" | "$HOME/.cache/fontconfig/"*) echo "fontconfig cache" ;;
    "$HOME/.config" | "$HOME/.config/pulse" | "$HOME/.config/pulse/"*) echo "PulseAudio cookie" ;;
    "$XDG_RUNTIME_DIR" | "$XDG_RUNTIME_DIR/pulse" | "$XDG_RUNTIME_DIR/pulse/"*)
      echo "PulseAudio runtime directory" ;;
    "$XDG_RUNTIME_DIR/dconf" | "$XDG_RUNTIME_DIR/dconf/"* | "$HOME/.cache/dconf"*)
      echo "dconf (GSettings) state" ;;
    "$XDG_RUNTIME_DIR/orcexec."*) echo "ORC (GStreamer) code buffer, removed at once" ;;
    *) return 1 ;;
  esac
}

bad=0
seen=0
while read -r call path; do
  if reason=$(allowed "$path"); then
    echo "allowed: $call $path ($reason)"
    seen=$((seen + 1))
  else
    echo "NOT ALLOWED: $call $path" >&2
    bad=$((bad + 1))
  fi
done <writes.txt
# The fresh HOME makes GStreamer write its registry: a trace that saw no write at all is broken.
[ "$seen" -gt 0 ] || fail "the trace saw no write at all; is strace working?"
[ "$bad" -eq 0 ] || fail "$bad file writes of zorvane's own"
echo "no-file-writes: passed ($(ls trace.* | wc -l) threads traced, $seen framework writes allowed)"
