#!/usr/bin/env bash
# scripts/demo as a newcomer runs it, with --port: on a taken port it says so and stops before it
# builds anything; on a free port it builds a Zorvane for that port in a build folder of its own,
# starts the site there and opens the window, whose run asks that port for its play data;
# closing the window stops the site. Also --help and a bad argument.
# Runs inside a desktop of its own (scripts/with-desktop).
#   demo-port.sh SOURCE_DIR ZORVANE_SITE WORK_DIR
set -euo pipefail
source_dir=$(realpath "$1")
site=$(realpath "$2")
work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
: "${DISPLAY:?needs a display: run under scripts/with-desktop}"
demo=$source_dir/scripts/demo

site_pid= demo_pid=
site_pids=()
cleanup() { stop_pids $demo_pid "${site_pids[@]}"; }
trap cleanup EXIT

# --- --help and a bad argument ---------------------------------------------------------------
"$demo" --help >help.txt || fail "--help gave exit code $?"
grep -q -- '--port N' help.txt || fail "--help does not tell of --port: $(cat help.txt)"
rc=0
"$demo" --port 12x >bad.txt 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "--port 12x gave exit code $rc"
grep -q "port number" bad.txt || fail "--port 12x: $(cat bad.txt)"

# --- a taken port: a clear message at once, nothing built --------------------------------------
start_site taken.log 0 "$site" || fail "the site did not start: $site_error"
taken=${site_origin##*:}
rc=0
timeout 20 "$demo" --port "$taken" --build "$work/build-taken" >taken.out 2>taken.err || rc=$?
[ "$rc" -eq 1 ] || fail "a taken port gave exit code $rc: $(cat taken.err)"
grep -qF "port $taken is taken" taken.err || fail "no word of the taken port: $(cat taken.err)"
[ ! -e build-taken ] || fail "the demo built on a taken port"
stop_pids "${site_pids[@]}"
site_pids=()

# --- a free port: the window, and its run asks that port ---------------------------------------
# A port the kernel just gave out and took back is free.
start_site free.log 0 "$site" || fail "the site did not start: $site_error"
port=${site_origin##*:}
stop_pids "$site_pid"
wait "$site_pid" 2>/dev/null || true
site_pids=()
# Its build shares the machine with the other tests of the run: a few jobs, not every core.
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4} \
  "$demo" --port "$port" --build "$work/build" >demo.out 2>demo.err &
demo_pid=$!

demo_window() {
  kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended: $(tail -n 20 demo.err)"
  wid=$(xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | head -1)
  [ -n "$wid" ]
}
wait_for 600 "the demo's window (it builds first)" demo_window
address="http://127.0.0.1:$port/album/p_demo.swf"
grep -qF "    $address" demo.out || fail "the demo does not print $address: $(cat demo.out)"

wait_for 10 "the window to be active" sh -c "[ \"\$(xdotool getactivewindow)\" = $wid ]"
xdotool type --clearmodifiers --delay 10 "$address"
click_control Button1
wait_for 30 "the demo to list the play-data request" \
  grep -qx 'GET /photo2video/_.php?a=play&id=demo 200' demo.out

# --- closing the window ends the demo and the site ---------------------------------------------
xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
timeout 20 tail --pid="$demo_pid" -f /dev/null || fail "the demo still runs after Alt+F4"
rc=0
wait "$demo_pid" || rc=$?
demo_pid=
[ "$rc" -eq 0 ] || fail "the demo exited with $rc after the window closed: $(tail -n 20 demo.err)"
grep -q 'Zorvane closed (exit code 0)' demo.out || fail "no closing line: $(tail -n 5 demo.out)"
if (: <"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then fail "the site still listens on $port"; fi
echo "demo-port: all passed"
