#!/usr/bin/env bash
# The real zorvane binary from outside, in a desktop of its own (scripts/with-desktop):
#   close             the window shows at its size with no maximise action, deaf to Qt's own
#                     command-line options; closing it through the window manager ends the
#                     program with exit code 0, and nothing is kept in the home folder
#   startup-failure   without GStreamer's HTTP source: the start-up failure report naming it and
#                     its package; the window goes, OK ends the program with exit code 1
#   late-failure      every element registered but the player's plug-in broken: the window goes,
#                     the start-up failure report shows, OK ends the program with exit code 1
#   engine            the program plays with GStreamer's playbin, without Qt Multimedia, and
#                     starts with QT_NO_GLIB set as well
#   first-expose      at the window's first expose none of the libraries loaded after it (GIO,
#                     the request module with libcurl, and what they need) is mapped; once the
#                     window is up they are
#   paint-threads     once the window is up and painted again, the program holds at most one
#                     thread of Qt's painting pool (Qt's raster engine would fill the results
#                     pane's scroll bar on up to one thread a processor, each kept 30 s)
#   missing-module    ZORVANE built to look for its request module where there is none: the
#                     window goes, the start-up failure report names the file and the loader's
#                     reason, OK ends the program with exit code 1
#   binary-check.sh ZORVANE CASE [PROBE]   (PROBE: the first-expose case's preloaded probe)
set -euo pipefail
zorvane=$(realpath "$1")
case=$2
: "${DISPLAY:?needs a display: run under scripts/with-desktop}"

pid=
cleanup() { [ -z "$pid" ] || kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../e2e/lib.sh
. "$here/../e2e/lib.sh"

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

# plugins_without FILE: GStreamer finds only the plug-ins of a folder of links to its own, less
# FILE (none with ""), with a registry of its own in $home; the folder in $plugins.
plugins_without() {
  local system file
  system=$(pkg-config --variable=pluginsdir gstreamer-1.0 2>/dev/null || true)
  [ -d "$system" ] || system=/usr/lib/$(gcc -dumpmachine 2>/dev/null)/gstreamer-1.0
  [ -d "$system" ] || fail "no GStreamer plug-in folder"
  plugins=$home/plugins
  mkdir -p "$plugins"
  for file in "$system"/*.so; do
    [ "$(basename "$file")" = "$1" ] || ln -s "$file" "$plugins/"
  done
  export GST_PLUGIN_SYSTEM_PATH_1_0=$plugins GST_REGISTRY_1_0=$home/registry.bin
  unset GST_PLUGIN_PATH GST_PLUGIN_PATH_1_0
}
wait_for_file() {
  local i
  for i in $(seq 200); do [ -s "$1" ] && return 0; sleep 0.05; done
  fail "no $1 within 10 s"
}
# report_says TEXT...: the start-up report ($wid) copied to the clipboard holds every TEXT.
report_says() {
  local text
  xdotool windowactivate --sync "$wid" key --clearmodifiers ctrl+c
  copied=$(clipboard_text)
  printf '%s\n' "$copied"
  for text in "$@"; do
    case $copied in *"$text"*) ;; *) fail "the report copied lacks \"$text\": $copied" ;; esac
  done
}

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
    [ "$WIDTH" = "$layout_width" ] && [ "$HEIGHT" = "$layout_height" ] ||
      fail "client area ${WIDTH}x$HEIGHT, not ${layout_width}x$layout_height"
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
    # GStreamer's plug-ins without the HTTP source's (a folder of links with a registry of its
    # own): the player's start-up check names the element and the package to install.
    plugins_without libgstsoup.so
    HOME=$home "$zorvane" &
    pid=$!
    find_window "Application Error"
    if xdotool search --all --onlyvisible --pid "$pid" --name '^Zorvane$' >/dev/null; then
      fail "the main window is shown"
    fi
    report_says "Exception Failure in module zorvane." souphttpsrc gstreamer1.0-plugins-good
    xdotool windowactivate --sync "$wid" key --clearmodifiers Return
    wait_exit "OK"
    [ "$rc" = 1 ] || fail "exit code $rc after the start-up failure, not 1"
    ;;
  late-failure)
    # Every element is registered, so the start-up check passes, but the player's own plug-in
    # file is broken on disk since GStreamer registered it (as a half-done upgrade leaves it, with
    # the registry not scanned again): making the player fails after the window's first expose.
    plugins_without ""
    HOME=$home "$zorvane" &
    pid=$!
    find_window Zorvane
    wait_for_file "$GST_REGISTRY_1_0"
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
    wait_exit "Alt+F4"
    [ "$rc" = 0 ] || fail "exit code $rc after closing the intact program, not 0"
    rm "$plugins/libgstplayback.so"
    : >"$plugins/libgstplayback.so"
    GST_REGISTRY_UPDATE=no HOME=$home "$zorvane" &
    pid=$!
    find_window "Application Error"
    report_says "Exception Failure in module zorvane." playbin
    if xdotool search --all --onlyvisible --pid "$pid" --name '^Zorvane$' >/dev/null; then
      fail "the main window stays with the report"
    fi
    xdotool windowactivate --sync "$wid" key --clearmodifiers Return
    wait_exit "OK"
    [ "$rc" = 1 ] || fail "exit code $rc after the late start-up failure, not 1"
    ;;
  engine)
    # The program plays with GStreamer's playbin itself: once its window is up, the player's
    # plug-in is loaded and no Qt Multimedia library is. QT_NO_GLIB from outside would leave the
    # engine deaf (its bus watch needs Qt's GLib loop): the program sets it aside.
    QT_NO_GLIB=1 HOME=$home "$zorvane" &
    pid=$!
    find_window Zorvane
    loaded() { grep -q "$1" "/proc/$pid/maps" 2>/dev/null; }
    for _ in $(seq 200); do loaded /libgstplayback.so && break; sleep 0.05; done
    loaded /libgstplayback.so || fail "GStreamer's playbin plug-in is not loaded"
    if loaded libQt6Multimedia; then fail "Qt Multimedia is loaded"; fi
    if xdotool search --all --onlyvisible --pid "$pid" --name '^Application Error$' >/dev/null; then
      fail "a start-up failure with QT_NO_GLIB set"
    fi
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
    wait_exit "Alt+F4"
    [ "$rc" = 0 ] || fail "exit code $rc after closing, not 0"
    ;;
  first-expose)
    # Nothing before the first paint needs GIO (the player's TLS database and proxy resolver are
    # loaded after it, on a thread of their own), nor the libraries that come with it.
    probe=$(realpath "${3:?needs the probe}")
    ZORVANE_TEST_MAPS=$home/maps LD_PRELOAD=$probe HOME=$home "$zorvane" &
    pid=$!
    find_window Zorvane
    wait_for_file "$home/maps"
    late='/(libgio-2\.0|libmount|libblkid|libselinux|libzorvane-request|libcurl|libssl|libcrypto|libgnutls|librtmp|libnettle|libhogweed|libgssapi_krb5|libkrb5|libk5crypto|libldap|liblber|libsasl2|libssh2|libpsl|libidn2|libnghttp2)[.-]'
    grep -qE '/libQt6Widgets\.so' "$home/maps" || fail "the probe's copy lists no Qt: $(head -3 "$home/maps")"
    mapped=$(grep -oE "$late[^ ]*" "$home/maps" | sort -u || true)
    [ -z "$mapped" ] || fail "mapped at the first expose: $mapped"
    # And they are loaded after it: the copy was taken early enough to tell.
    loaded() { grep -qE "$1" "/proc/$pid/maps" 2>/dev/null; }
    for library in '/libgio-2\.0\.so' '/libzorvane-request\.so' '/libcurl\.so'; do
      for _ in $(seq 200); do loaded "$library" && break; sleep 0.05; done
      loaded "$library" || fail "$library is not loaded 10 s after the first expose"
    done
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
    wait_exit "Alt+F4"
    [ "$rc" = 0 ] || fail "exit code $rc after closing, not 0"
    ;;
  paint-threads)
    HOME=$home "$zorvane" &
    pid=$!
    find_window Zorvane
    # Painted again whole, twice, after its first paint (a minimised window shown again).
    for _ in 1 2; do
      xdotool windowminimize --sync "$wid"
      xdotool windowactivate --sync "$wid"
      sleep 0.3
    done
    pooled=$(cat /proc/"$pid"/task/*/comm | grep -c '^Thread (pooled)$' || true)
    echo "threads of Qt's pool: $pooled (processors: $(nproc))"
    [ "$pooled" -le 1 ] || fail "$pooled threads of Qt's painting pool, not at most 1"
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
    wait_exit "Alt+F4"
    [ "$rc" = 0 ] || fail "exit code $rc after closing, not 0"
    ;;
  missing-module)
    HOME=$home "$zorvane" &
    pid=$!
    # The main window shows and goes again while the report comes: a search that meets it as it
    # goes fails (xdotool's BadWindow), and is made again.
    for _ in $(seq 200); do
      wid=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Application Error$' 2>/dev/null | head -1) || true
      [ -n "$wid" ] && break
      sleep 0.05
    done
    [ -n "$wid" ] || fail "no window \"Application Error\" within 10 s"
    if xdotool search --all --onlyvisible --pid "$pid" --name '^Zorvane$' >/dev/null; then
      fail "the main window stays with the report"
    fi
    report_says "Exception Failure in module $(basename "$zorvane")." 无法载入播放数据请求模块 \
      "$(dirname "$zorvane")/no-such-folder/libzorvane-request.so" "cannot open shared object file"
    xdotool windowactivate --sync "$wid" key --clearmodifiers Return
    wait_exit "OK"
    [ "$rc" = 1 ] || fail "exit code $rc after the start-up failure, not 1"
    ;;
  *) fail "unknown case $case" ;;
esac
echo "PASS: $case"
