# Shared helpers of the end-to-end scripts: bounded waits, failure reports, the stand-in site, and
# clicks on the window's controls.
# shellcheck shell=bash

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# wait_for SECONDS DESCRIPTION COMMAND...: runs COMMAND every 50 ms until it succeeds; fails the
# test with DESCRIPTION when it has not succeeded within SECONDS.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "timed out after ${seconds}s waiting for $what"
    sleep 0.05
  done
}

# take_run_arguments ZORVANE ZORVANE_SITE WORK_DIR PUBLISHER_URL PLAYDATA_PORT: the arguments of a
# run through the binary. Sets zorvane, site, work, publisher, port and the site's origin, and
# goes into WORK_DIR, made afresh; needs the display of scripts/with-desktop.
take_run_arguments() {
  zorvane=$(realpath "$1")
  site=$(realpath "$2")
  work=$3
  publisher=$4
  port=$5
  origin="http://127.0.0.1:$port"
  rm -rf "$work" && mkdir -p "$work" && cd "$work"
  : "${DISPLAY:?needs a display: run under scripts/with-desktop}"
}

# The window's stored layout, in pixels at 96 dpi: its client area, and the middle of each control
# the scripts click (Button1 480,12 75x25; Edit1 84,16 377x20; Memo1 12,48 549x273).
layout_width=573
layout_height=398
declare -A layout_point=([Button1]="517 24" [Edit1]="272 26" [Memo1]="286 184")

# click_control CONTROL: clicks the middle of CONTROL (Button1, Edit1, Memo1) of the window $wid,
# its place in the stored layout scaled as the window is now.
click_control() {
  local point=${layout_point[$1]:-} WIDTH HEIGHT x y
  [ -n "$point" ] || fail "no control $1 in the stored layout"
  eval "$(xdotool getwindowgeometry --shell "$wid" | grep -E '^(WIDTH|HEIGHT)=')"
  read -r x y <<<"$point"
  xdotool mousemove --window "$wid" $((x * WIDTH / layout_width)) $((y * HEIGHT / layout_height)) \
    click 1
}

# start_site LOG PORT SITE_BINARY: starts the stand-in site in the background (pid in $site_pid;
# every pid started is kept in $site_pids for the clean-up), waits for it to listen and sets
# $site_origin. Returns 1 when the site ends before it listens (a taken port, for one), with what
# it printed on stderr in $site_error. Used by the tests and by scripts/demo.
start_site() {
  local log=$1 port=$2 binary=$3
  # A log left by an earlier site would show its "listening" line before ours truncates it.
  rm -f "$log"
  site_error=
  "$binary" --port "$port" >"$log" 2>"$log.err" &
  site_pid=$!
  site_pids+=("$site_pid")
  wait_for 20 "the site to listen" site_listening_or_gone "$log"
  if ! grep -q '^zorvane-site: listening on ' "$log"; then
    wait "$site_pid" 2>/dev/null || true
    site_error=$(cat "$log.err")
    return 1
  fi
  site_origin=$(sed -n 's/^zorvane-site: listening on //p' "$log")
}
site_listening_or_gone() {
  grep -q '^zorvane-site: listening on ' "$1" || ! kill -0 "$site_pid" 2>/dev/null
}

# stop_pids PID...: asks each process to end, and kills what is still there after 5 seconds (a
# site that misses its signal must not outlive the test).
stop_pids() {
  local pid
  for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
  for pid in "$@"; do
    timeout 5 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
  done
}
