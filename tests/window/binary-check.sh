#!/usr/bin/env bash
# The real zorvane binary from outside, in a desktop of its own (scripts/with-desktop):
#   close             the window shows at its size with no maximise action, deaf to Qt's own
#                     command-line options; closing it through the window manager ends the
#                     program with exit code 0, and nothing is kept in the home folder
#   startup-failure   without a multimedia backend: the start-up failure report and no window;
#                     OK ends the program with exit code 1 (not a crash)
#   backend           the program plays through Qt's GStreamer backend, never its ffmpeg one (it
#                     crashes without a sound device): the running program has the GStreamer
#                     plugin loaded; and where Qt finds the ffmpeg plugin alone, the program
#                     reports the missing GStreamer backend at start-up instead of taking ffmpeg
#   binary-check.sh ZORVANE CASE
set -euo pipefail
zorvane=$(realpath "$1")
case=$2
: "${DISPLAY:?needs a display: run under scripts/with-desktop}"

pid=
cleanup() { [ -z "$pid" ] || kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits (bounded) for a visible window of the program with exactly this name; its id in $wid.
find_window() {
  wid=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$pid" --name "^$1\$" | head -1) ||
    fail "no window \"$1\" within 20 s"
  [ -n "$wid" ] || fail "no window \"$1\""
}
# Waits (bounded) for the program to end; its exit code in $rc.
wait_exit() {
  local i
  for i in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && fail "still running 10 s after $1"
  rc=0
  wait "$pid" || rc=$?
  pid=
}

# The clipboard's text once there is one (bounded).
clipboard_text() {
  local text= i
  for i in $(seq 100); do
    text=$(timeout 2 xclip -o -selection clipboard 2>/dev/null || true)
    [ -n "$text" ] && break
    sleep 0.05
  done
  printf '%s' "$text"
}

home=$(mktemp -d)
trap 'cleanup; rm -rf "$home"' EXIT

case $case in
  close)
    # Qt would honour these if the program handed it its command line.
    echo '* { background: #ff0000; }' >"$home/red.qss"
    HOME=$home "$zorvane" -stylesheet "$home/red.qss" -reverse &
    pid=$!
    find_window Zorvane
    xdotool windowactivate --sync "$wid"
    import -window "$wid" "$home/window.png"
    # The form's background (left of the label) and the address field's left end, 96-dpi pixels.
    for point in 4,4 90,26; do
      pixel=$(convert "$home/window.png" -format "%[pixel:p{$point}]" info:)
      case $pixel in *255,0,0* | red) fail "Qt took the command line: $pixel at $point" ;; esac
    done
    rm "$home/red.qss" "$home/window.png"
    # The keyboard focus starts in the address field: what is typed lands there.
    xdotool type --delay 10 "p_a.swf"
    xdotool key --clearmodifiers ctrl+a ctrl+c
    copied=$(clipboard_text)
    [ "$copied" = "p_a.swf" ] || fail "typed at start, copied back: \"$copied\""
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$WIDTH" = 573 ] && [ "$HEIGHT" = 398 ] || fail "client area ${WIDTH}x$HEIGHT, not 573x398"
    actions=$(xprop -id "$wid" _NET_WM_ALLOWED_ACTIONS)
    case $actions in *MINIMIZE*CLOSE* | *CLOSE*MINIMIZE*) ;; *) fail "actions: $actions" ;; esac
    case $actions in *MAXIMIZE* | *RESIZE*) fail "may be maximised or resized: $actions" ;; esac
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
    wait_exit "Alt+F4"
    [ "$rc" = 0 ] || fail "exit code $rc after closing, not 0"
    # The media framework keeps its plug-in cache under ~/.cache and the sound server's client its
    # cookie under ~/.config/pulse; the program itself keeps nothing.
    kept=$(cd "$home" && find . \( -path ./.cache -o -path ./.config/pulse \) -prune -o -type f -print)
    [ -z "$kept" ] || fail "files kept: $kept"
    ;;
  startup-failure)
    HOME=$home QT_MEDIA_BACKEND=nonexistent "$zorvane" &
    pid=$!
    find_window "Application Error"
    if xdotool search --all --onlyvisible --pid "$pid" --name '^Zorvane$' >/dev/null; then
      fail "the main window is shown"
    fi
    xdotool windowactivate --sync "$wid" key --clearmodifiers ctrl+c
    copied=$(clipboard_text)
    printf '%s\n' "$copied"
    case $copied in *"Application Error"*"Exception Failure in module zorvane."*) ;;
      *) fail "the report copied: $copied" ;; esac
    xdotool windowactivate --sync "$wid" key --clearmodifiers Return
    wait_exit "OK"
    [ "$rc" = 1 ] || fail "exit code $rc after the start-up failure, not 1"
    ;;
  backend)
    # The media backends that the process has loaded, by path, once it has loaded one (bounded).
    loaded_backends() {
      local i found=
      for i in $(seq 200); do
        found=$(grep -o '/[^ ]*/multimedia/lib[a-z]*mediaplugin\.so' "/proc/$pid/maps" 2>/dev/null | sort -u) || true
        [ -n "$found" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
      done
      printf '%s' "$found"
    }
    HOME=$home "$zorvane" &
    pid=$!
    find_window Zorvane
    backend=$(loaded_backends)
    case $backend in */multimedia/libgstreamermediaplugin.so) ;;
      *) fail "media backend loaded: ${backend:-none}" ;; esac
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=

    # A copy of the program whose Qt finds its usual plug-ins, but of the media backends only
    # ffmpeg (qt.conf beside the program names the plug-in folder). Left to itself, Qt would take
    # ffmpeg here.
    qt_plugins=$(dirname "$(dirname "$backend")")
    [ -f "$qt_plugins/multimedia/libffmpegmediaplugin.so" ] || fail "no ffmpeg plugin in $qt_plugins"
    mkdir -p "$home/bin" "$home/plugins/multimedia"
    for folder in "$qt_plugins"/*; do
      [ "$(basename "$folder")" = multimedia ] || ln -s "$folder" "$home/plugins/"
    done
    ln -s "$qt_plugins/multimedia/libffmpegmediaplugin.so" "$home/plugins/multimedia/"
    cp "$zorvane" "$home/bin/zorvane"
    printf '[Paths]\nPlugins = %s\n' "$home/plugins" >"$home/bin/qt.conf"
    HOME=$home "$home/bin/zorvane" &
    pid=$!
    find_window "Application Error"
    if grep -q 'mediaplugin\.so' "/proc/$pid/maps"; then
      fail "a media backend was loaded: $(grep -o '[^/]*mediaplugin\.so' "/proc/$pid/maps" | sort -u)"
    fi
    if xdotool search --all --onlyvisible --pid "$pid" --name '^Zorvane$' >/dev/null; then
      fail "the main window is shown"
    fi
    xdotool windowactivate --sync "$wid" key --clearmodifiers ctrl+c
    copied=$(clipboard_text)
    printf '%s\n' "$copied"
    case $copied in *"QT_MEDIA_BACKEND=gstreamer"*) ;; *) fail "the report copied: $copied" ;; esac
    xdotool windowactivate --sync "$wid" key --clearmodifiers Return
    wait_exit "OK"
    [ "$rc" = 1 ] || fail "exit code $rc after the start-up failure, not 1"
    ;;
  *) fail "unknown case $case" ;;
esac
echo "PASS: $case"
