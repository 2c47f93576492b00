# Shared helpers of the end-to-end scripts: bounded waits and failure reports.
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

# start_site LOG PORT SITE_BINARY: starts the stand-in site in the background (pid in $site_pid)
# and waits for it to listen; sets $site_origin.
start_site() {
  local log=$1 port=$2 binary=$3
  # A log left by an earlier site would show its "listening" line before ours truncates it.
  rm -f "$log"
  "$binary" --port "$port" >"$log" 2>"$log.err" &
  site_pid=$!
  wait_for 20 "the site to listen" grep -q '^zorvane-site: listening on ' "$log"
  site_origin=$(sed -n 's/^zorvane-site: listening on //p' "$log")
}
