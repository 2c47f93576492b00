#!/usr/bin/env bash
# Hostile album addresses through the real zorvane binary, from outside: each address is pasted
# into the address field (as a person pastes it) and the run button pressed, and the request
# that the recording server receives on the build's play-data port is compared byte for byte.
# The id stands in the request line as the field held it in code page 936, but for the bytes that
# would break the line or change the query (blanks and control bytes, DEL, '#', '%', '&'), which
# arrive as %XX.
# Runs inside a desktop of its own (scripts/with-desktop).
#   hostile-address-binary.sh ZORVANE RECORD_REQUESTS WORK_DIR PLAYDATA_PORT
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

recorder_pid= zorvane_pid=
cleanup() { stop_pids $zorvane_pid $recorder_pid; }
trap cleanup EXIT

"$recorder" "$port" "$work/requests" >recorder.log 2>recorder.err &
recorder_pid=$!
wait_for 20 "the recording server to listen" grep -q '^zorvane-record-requests: listening' recorder.log

"$zorvane" >zorvane.out 2>zorvane.err &
zorvane_pid=$!
main_window() {
  wid=$(xdotool search --onlyvisible --pid "$zorvane_pid" --name '^Zorvane$' 2>/dev/null | head -1)
  [ -n "$wid" ]
}
wait_for 20 "the main window" main_window
xdotool windowactivate --sync "$wid"

# paste ADDRESS: the address (UTF-8, printf escapes) replaces the field's text, through the
# clipboard.
paste_address() {
  printf "$1" | xclip -selection clipboard
  click_control Edit1
  xdotool key --clearmodifiers ctrl+a BackSpace ctrl+v
}

n=0
failed=0
# row NAME ADDRESS ID: ADDRESS pasted (printf escapes, UTF-8); ID as it must stand after "id=" on
# the request line (printf escapes, bytes).
row() {
  local name=$1 address=$2 id=$3
  n=$((n + 1))
  paste_address "$address"
  click_control Button1
  wait_for 20 "the request of row $name" test -e "requests/request-$n"
  {
    printf 'GET /photo2video/_.php?a=play&id='
    printf "$id"
    printf ' HTTP/1.1\r\nContent-Type: text/html\r\nHost: 127.0.0.1:%s\r\n' "$port"
    printf 'Accept: text/html, */*\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n'
  } >"expected-$n"
  if cmp -s "expected-$n" "requests/request-$n"; then
    echo "ok: $name"
  else
    echo "FAIL: $name: the request differs (expected, then received):" >&2
    od -c "expected-$n" | head -5 >&2
    od -c "requests/request-$n" | head -5 >&2
    failed=$((failed + 1))
  fi
}

# 相册/你好 go out as their code page 936 bytes; the trail bytes of 丄 (81 41) and 乑 (81 5A) are
# in A..Z and lowered like any other byte there.
row ChineseCodePage936 'http://h/相册/p_你好丄乑.swf' '\xc4\xe3\xba\xc3\x81\x61\x81\x7a'
row QueryPunctuation 'http://h/p_+ = : / ? ; @.swf' '+%%20=%%20:%%20/%%20?%%20;%%20@'
row Hash 'http://h/p_a#frag.swf' 'a%%23frag'
row Ampersand 'http://h/p_a&id=other&a=x.swf' 'a%%26id=other%%26a=x'
row Percent 'http://h/p_%%41%%00%%zz.swf' '%%2541%%2500%%25zz'
row Spaces '  http://h/p_ a  b .swf' '%%20a%%20%%20b%%20'
row Tabs '\thttp://h/p_a\tb\t.swf' 'a%%09b%%09'
row CrLf 'http://h/p_a\r\nb.swf' 'a%%0D%%0Ab'
row NulByte 'http://h/p_a\0b.swf' 'a%%00b'
row UpperCaseZ 'HTTP://H/P_ZOO.SWF' 'zoo'

[ "$failed" -eq 0 ] || fail "$failed of $n rows"
echo "hostile-address-binary: all $n rows passed"
