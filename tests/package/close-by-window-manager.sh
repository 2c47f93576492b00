#!/usr/bin/env bash
# Starts $ZORVANE_BINARY on the current display, waits until its window is mapped, closes it with
# Alt+F4 through the window manager (which asks the window to close, as for a user) and exits
# with the program's own exit code. Its output goes to $ZORVANE_RUN_LOG. With $ZORVANE_WM_CLASS
# set, the window's WM_CLASS class must be that.
set -euo pipefail
: "${DISPLAY:?needs an X display with a window manager}"

QT_QPA_PLATFORM=xcb "$ZORVANE_BINARY" >"$ZORVANE_RUN_LOG" 2>&1 &
pid=$!
# Bounds the program's life whatever happens below; ends by itself when the program ends.
(timeout 60 tail --pid=$pid -f /dev/null || kill -TERM $pid) 2>/dev/null &
watchdog=$!

show_log() {
  echo "--- program output:"
  cat "$ZORVANE_RUN_LOG"
}

window=$(timeout 30 xdotool search --sync --all --onlyvisible --pid $pid --name '^Zorvane$' |
  head -n1) || true
if [ -z "$window" ]; then
  echo "FAIL: no visible window titled Zorvane appeared" >&2
  kill -TERM $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  show_log
  exit 1
fi
# Docks and task bars tie the window to its desktop entry by the class of WM_CLASS.
if [ -n "${ZORVANE_WM_CLASS:-}" ]; then
  class=$(xprop -id "$window" WM_CLASS | sed -nE 's/^WM_CLASS\(STRING\) = "[^"]*", "([^"]*)"$/\1/p')
  if [ "$class" != "$ZORVANE_WM_CLASS" ]; then
    echo "FAIL: the window's WM_CLASS class is '$class', the desktop entry says '$ZORVANE_WM_CLASS'" >&2
    kill -TERM $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    exit 1
  fi
fi
timeout 10 xdotool windowactivate --sync "$window"
xdotool key --clearmodifiers alt+F4

status=0
wait $pid || status=$?
wait $watchdog 2>/dev/null || true
show_log
echo "exit code after close: $status"
exit $status
