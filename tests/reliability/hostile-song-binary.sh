#!/usr/bin/env bash
# Hostile song addresses through the real zorvane binary, from outside: the play-data server's
# reply names, run after run, a song that is no web address (a local file, a FIFO nobody writes,
# a UDP port on every interface, an RTSP server, standard input, data in the address, no scheme).
# Each run must list its picture (the window answers, nothing blocks it) while the program opens
# none of them: traced with strace (all threads) from start to close, no open of the file or the
# FIFO, no network socket bound, no connection to the RTSP or UDP port; standard input (a file)
# is never read. Runs inside a desktop of its own (scripts/with-desktop).
#   hostile-song-binary.sh ZORVANE RECORD_REQUESTS WORK_DIR PLAYDATA_PORT
set -euo pipefail
zorvane=$(realpath "$1")
recorder=$(realpath "$2")
work=$3
port=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../e2e/lib.sh
. "$here/../e2e/lib.sh"
: "${DISPLAY:?needs a display: run under scripts/with-desktop}"
rm -rf "$work" && mkdir -p "$work/requests" && cd "$work"
work=$(pwd)

recorder_pid= strace_pid= zorvane_pid=
# strace detaches from the program when it is stopped: stop the program itself too.
cleanup() { stop_pids $zorvane_pid $strace_pid $recorder_pid; }
trap cleanup EXIT

# What the songs point at: a playable-looking file, a FIFO, free UDP and TCP ports.
printf 'RIFF$\0\0\0WAVE' >song.wav
mkfifo song.fifo
udp_port=$((20000 + RANDOM % 10000))
rtsp_port=$((30000 + RANDOM % 10000))
songs=(
  "file://$work/song.wav"
  "FILE://$work/song.wav"
  "file://$work/song.fifo"
  "udp://0.0.0.0:$udp_port"
  "rtsp://127.0.0.1:$rtsp_port/song"
  "fd://0"
  "data:audio/wav;base64,UklGRiQAAABXQVZF"
  "song.wav"
)
bodies=()
for i in "${!songs[@]}"; do
  n=$((i + 1))
  printf '<m song="%s" >\r\n<p path="http://127.0.0.1:1/picture-%s.jpg" />\r\n' \
    "${songs[i]}" "$n" >"reply-$n"
  bodies+=("reply-$n")
done

"$recorder" "$port" "$work/requests" "${bodies[@]}" >recorder.log 2>recorder.err &
recorder_pid=$!
wait_for 20 "the recording server to listen" grep -q '^zorvane-record-requests: listening' recorder.log

# Standard input is a file the program must never read (fd://0 would).
printf 'standard input\n' >stdin.txt
calls=open,openat,openat2,creat,socket,bind,connect,sendto
strace -f -qq -e trace="$calls" -o "$work/trace" "$zorvane" <stdin.txt >zorvane.out 2>zorvane.err &
strace_pid=$!
main_window() {
  wid=$(xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | head -1)
  [ -n "$wid" ]
}
wait_for 30 "the main window" main_window
zorvane_pid=$(xdotool getwindowpid "$wid")
xdotool windowactivate --sync "$wid"
listed() {
  click_control Memo1
  xdotool key --clearmodifiers ctrl+a ctrl+c
  xclip -o -selection clipboard 2>/dev/null | grep -qxF "$1"
}

for i in "${!songs[@]}"; do
  n=$((i + 1))
  printf 'http://h/p_song%s.swf' "$n" | xclip -selection clipboard
  click_control Edit1
  xdotool key --clearmodifiers ctrl+a BackSpace ctrl+v
  click_control Button1
  wait_for 20 "the request of run $n" test -e "requests/request-$n"
  # The window answers: the run's picture is listed, then the song's address is taken as given.
  wait_for 20 "run $n's picture (${songs[i]})" listed "http://127.0.0.1:1/picture-$n.jpg"
  echo "ok: ${songs[i]}"
done
# The player had time to open what it was given.
sleep 1
pos=$(awk '/^pos:/ { print $2 }' "/proc/$zorvane_pid/fdinfo/0")
[ "$pos" = 0 ] || fail "standard input was read (at $pos)"

xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
wait_for 20 "the program to end" sh -c "! kill -0 $strace_pid 2>/dev/null"
strace_pid=

bad=$(grep -E "song\.(wav|fifo)\"" trace || true)
[ -z "$bad" ] || fail "the song's file was opened: $bad"
bad=$(grep -E '(^| )bind\(.*AF_INET' trace || true)
[ -z "$bad" ] || fail "a network socket was bound: $bad"
bad=$(grep -E "sin_port=htons\(($udp_port|$rtsp_port)\)" trace || true)
[ -z "$bad" ] || fail "the UDP or RTSP port was reached: $bad"
echo "hostile-song-binary: all ${#songs[@]} songs refused"
