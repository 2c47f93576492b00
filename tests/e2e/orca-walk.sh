#!/usr/bin/env bash
# A blind person's walk through the real zorvane binary, from the keyboard, with Orca listening:
# the demo album run with Space on 确定 and its outcome heard, the results read line by line with
# Up and Down (every line whole), Ctrl+A heard as a selection, the player's keys, the seek bar at
# a listening pace, the mute button by one name, and a song that cannot be played. What Orca
# says is read from its debug log; where Orca's own wording differs between versions, only what
# a person hears of the program's texts is checked.
# Runs inside scripts/with-desktop and scripts/with-screen-reader (ORCA_LOG).
#   orca-walk.sh ZORVANE ZORVANE_SITE WORK_DIR PUBLISHER_URL PLAYDATA_PORT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
take_run_arguments "$@"
: "${ORCA_LOG:?needs a screen reader: run under scripts/with-screen-reader}"

site_pid= zorvane_pid=
site_pids=()
cleanup() {
  stop_pids $zorvane_pid "${site_pids[@]}"
  cp "$ORCA_LOG" "$work/orca.log" 2>/dev/null || true
}
trap cleanup EXIT

# --- what Orca said -----------------------------------------------------------------------------
# Each utterance after log line $mark, one a line (an utterance of several lines is joined by
# spaces); Orca follows the text with its voice's settings, which are cut off, and Orca 48 says a
# text line with its line break, which is trimmed.
said() {
  tail -n +"$((mark + 1))" "$ORCA_LOG" |
    awk '/ - SPEECH OUTPUT: / { if (u != "") print u; sub(/.* - SPEECH OUTPUT: \047/, ""); u = $0; open = 1; next }
         / - [A-Z]/ { if (u != "") print u; u = ""; open = 0; next }
         open { u = u " " $0 }
         END { if (u != "") print u }' |
    sed -E "s/'( ?\{.*\}|( [A-Za-z_]+=.*)?)?\$//; s/[[:space:]]+\$//"
}
mark_now() { mark=$(wc -l <"$ORCA_LOG"); }
heard_line() { said | grep -qxF -- "$1"; }
heard_text() { said | grep -qF -- "$1"; }
# press KEY... then expect an utterance that is exactly $expect (heard whole, nothing cut).
expect_line() {
  local expect=$1
  shift
  mark_now
  xdotool key --clearmodifiers "$@"
  local deadline=$((SECONDS + 10))
  until heard_line "$expect"; do
    if [ $SECONDS -ge $deadline ]; then
      said >&2
      fail "after $*: not heard whole: '$expect'"
    fi
    sleep 0.1
  done
}
expect_text() {
  local expect=$1
  shift
  mark_now
  xdotool key --clearmodifiers "$@"
  wait_for 10 "'$expect' heard after $*" heard_text "$expect"
}
heard_match() { said | grep -qE -- "$1"; }
# heard_moving: the seek bar's name, and with it or after it its position past the start
# ($past_start).
heard_moving() {
  said | awk '/播放进度/ { bar = 1 } bar' | grep -qE -- "$past_start"
}
# press KEY... then expect the address field heard (by its name, not the notice "Flash地址错误！").
expect_field() {
  mark_now
  xdotool key --clearmodifiers "$@"
  wait_for 10 "the address field heard after $*" heard_match '^Flash地址( |$)'
}

# windows_shown N: the program shows N windows named Zorvane (the error report is one).
windows_shown() {
  [ "$(xdotool search --onlyvisible --pid "$zorvane_pid" --name '^Zorvane$' 2>/dev/null | wc -l)" -eq "$1" ]
}
main_window() {
  wid=$(xdotool search --onlyvisible --pid "$zorvane_pid" --name '^Zorvane$' 2>/dev/null | head -1)
  [ -n "$wid" ]
}

start_site site.log "$port" "$site" || fail "the site did not start: $site_error"
# Qt 6.8 and later announce the player's state; with Qt 6.4 it is shown only.
qt=$(dpkg-query -W -f='${Version}' libqt6gui6 2>/dev/null || echo 0)

# --- start: the address field has the focus -------------------------------------------------------
mark_now
"$zorvane" >zorvane.out 2>zorvane.err &
zorvane_pid=$!
wait_for 20 "the main window" main_window
wait_for 20 "the address field heard" heard_text "Flash地址"

# --- the notices and the error report: each heard with its message --------------------------------
# Each key is pressed once Orca has said what the one before did, as a listener waits. Orca falls
# behind when the machine is busy, and Orca 48 says a box that opens while focus events of the
# window still wait in its queue twice: on the first key it handles after the box is active it
# finds the box and says it, then the stale focus in the window, then the box again with its OK.
# box KEY MESSAGE: KEY on 确定 opens a box whose message is heard, then its OK button (确定);
# Space on OK closes it and 确定 of the window is heard, not the message again.
box() {
  expect_text "$2" "$1"
  wait_for 10 "the OK button of the box with '$2'" heard_after "$2" "确定"
  sleep 0.5
  [ "$(said | grep -cF -- "$2")" -eq 1 ] || { said >&2; fail "'$2' not heard exactly once"; }
  expect_text "确定" space
  ! heard_text "$2" || { said >&2; fail "'$2' heard again once its box was closed"; }
}
# heard_after FIRST THEN: THEN heard in an utterance after one with FIRST.
heard_after() {
  said | awk -v first="$1" -v then="$2" 'seen && index($0, then) { found = 1 }
                                         index($0, first) { seen = 1 }
                                         END { exit !found }'
}
# enter_address ADDRESS: the address field's text replaced with ADDRESS, pasted as a user pastes
# an address (typed, each of its keys would be echoed, seconds behind when the machine is busy).
enter_address() {
  printf '%s' "$1" | xclip -selection clipboard
  wait_for 10 "the clipboard to hold $1" clipboard_holds "$1"
  xdotool key --clearmodifiers ctrl+a ctrl+v
}
clipboard_holds() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
# retype ADDRESS: from 确定 back to the address field, ADDRESS in it, and Tab to 确定, heard.
retype() {
  expect_field shift+Tab
  enter_address "$1"
  expect_text "确定" Tab
}
expect_text "确定" Tab
box space "请输入该相册视频地址！"
retype "$origin/album/p_demo.swx"
box space "Flash地址错误！"

# --- the demo album, run with Space on 确定; the outcome heard once -------------------------------
retype "$origin/album/p_demo.swf"
expect_text "分析结果：找到歌曲，10 张图片" space
sleep 2
[ "$(said | grep -cF "找到歌曲")" -eq 1 ] || { said >&2; fail "the outcome not heard exactly once"; }

# --- the results, line by line: the caret is on the last, empty line -------------------------------
expect_line "$origin/media/demo/10.png" Up
expect_line "$origin/media/demo/09.png" Up
for _ in $(seq 8); do xdotool key --clearmodifiers Up; done
expect_line "〓〓 图片文件地址 〓〓" Up
expect_line "$origin/media/demo/song.wav" Up Up
expect_line "〓〓 歌曲文件地址 〓〓" Up
expect_line "$publisher" Up Up Up
expect_line "Zorvane" Up
expect_line "$origin/media/demo/song.wav" Down Down Down Down Down
# Select-all, told as a selection (Orca's own words differ between versions). Control is held
# until the selection has been told, as a hand holds it: Orca 48 names the cause of a selection
# by the key event last seen, and xdotool's ctrl+a lets go of Control before A.
mark_now
xdotool keydown Control_L key a
sleep 1
xdotool keyup Control_L
wait_for 10 "the selection heard after Ctrl+A" heard_text "selected"

# --- the player: Tab goes from the results to it ------------------------------------------------
mark_now
xdotool key --clearmodifiers Tab
wait_for 10 "the play button heard" heard_match "播放|暂停"
expect_text "停止" Tab
xdotool key --clearmodifiers space
sleep 1
expect_text "播放" shift+Tab
# Before Qt 6.8 the bar is a spin button whose text is the time: Orca 43 says that text. Where it
# is a slider, Orca says each new value as a number and then the bar's time.
time_form='[0-9]{2}:[0-9]{2} / [0-9]{2}:[0-9]{2}'
if dpkg --compare-versions "$qt" ge 6.8; then
  position="^([0-9]+|$time_form)\$"
  start='^(0|00:00 / 00:08)$'
  past_start='^[1-7]$|(^| )00:0[1-7] / 00:08( |$)'
else
  position="^$time_form\$"
  start='^00:00 / 00:08$'
  past_start='(^| )00:0[1-7] / 00:08( |$)'
fi
# Play, on to the seek bar at once, as a person who knows the pane goes; once the bar reads 1 s
# (asked on the accessibility bus, not from what Orca has said so far) pause, and back to the bar
# for Home. Orca can be seconds behind when the machine is busy: the 8 s song would have ended
# before it had caught up, and of a bar's values that have piled up it says only the
# newest, so Home's start would be lost in the next move. Paused, the start is the bar's last
# value, heard however late, and the song cannot end and show its start instead.
mark_now
xdotool key --clearmodifiers space Tab Tab Tab
"$here/seek-bar-past.py" 1 15 || fail "the song did not play on the seek bar"
xdotool key --clearmodifiers shift+Tab shift+Tab shift+Tab space Tab Tab Tab
if dpkg --compare-versions "$qt" ge 6.8; then
  wait_for 20 "已暂停 heard after the pause button" heard_text "已暂停"
fi
# Orca has said the bar past its start (the paused bar, or the song's first move before it): what
# it says after Home is Home's.
wait_for 20 "the seek bar heard past its start" heard_moving
mark_now
xdotool key --clearmodifiers Home
wait_for 20 "the start heard after Home" heard_match "$start"
! said | grep -qE '^[0-9]{4,}$' || fail "the seek bar spoke milliseconds"
# Played on from the start: the bar heard moving, then listened to for 4 s. Each position heard,
# as "SECONDS TIMES". Positions are counted, not utterances: the bar moves about every 2.5 s with
# the focus, so the 4 s hold at most two or three; one move a second is four or more, and a move
# with every tick many utterances of one position. A step back (the song's end, which shows its
# start at once) ends the count.
mark_now
xdotool key --clearmodifiers shift+Tab shift+Tab shift+Tab space Tab Tab Tab
if dpkg --compare-versions "$qt" ge 6.8; then
  wait_for 20 "正在播放 heard after the play button" heard_text "正在播放"
fi
# Its name may not be said again (Orca, behind, passes over the buttons it has already left):
# any position past the start now is the song playing on from it.
wait_for 20 "the seek bar's position heard while playing" heard_match "$past_start"
mark_now
sleep 4
echo "seek bar while playing, 4 s: its position heard as"
said | grep -E "$position" | sed 's/^/  /' || true
# (Nothing heard in them, when Orca is far behind, is no move too many.)
positions=$({ said | grep -E "$position" || true; } |
  awk '{ s = $1; if (s ~ /:/) { split(s, t, ":"); s = t[1] * 60 + t[2] } s += 0 }
       s < last { exit }
       { last = s; n[s]++ }
       END { for (s in n) print s, n[s] }')
moves=$(grep -c . <<<"$positions" || true)
[ "$moves" -le 3 ] || fail "the seek bar moved $moves times in 4 s (about every 2.5 s with the focus)"
! awk '$2 > 2 { many = 1 } END { exit !many }' <<<"$positions" ||
  fail "a position of the seek bar said more than twice: $(tr '\n' ' ' <<<"$positions")"
! said | grep -qE '^[0-9]{4,}$' || fail "the seek bar spoke milliseconds"

# Mute: one name, its state said; never the opposite name.
expect_text "静音" shift+Tab
mark_now
xdotool key --clearmodifiers space
wait_for 10 "the mute button's checked state" heard_text "checked"
sleep 0.5
! heard_text "取消静音" || fail "the mute button was named 取消静音"
xdotool key --clearmodifiers space

# --- a song that cannot be played: the site has gone -------------------------------------------
stop_pids "${site_pids[@]}"
site_pids=()
# From the mute button: stop, then play again; the song's address is asked anew.
xdotool key --clearmodifiers shift+Tab space
sleep 1
mark_now
xdotool key --clearmodifiers shift+Tab space
if dpkg --compare-versions "$qt" ge 6.8; then
  wait_for 15 "无法播放此地址 heard" heard_text "无法播放此地址"
else
  sleep 3
  echo "orca-walk: Qt $qt has no announcement: 无法播放此地址 is shown, not spoken"
fi

# --- the error report of a 404, heard whole: from the play button, Tab goes round to the field ---
start_site site.log "$port" "$site" || fail "the site did not start again: $site_error"
expect_field Tab Tab Tab Tab Tab
enter_address "$origin/album/p_gone.swf"
expect_text "确定" Tab
expect_text "HTTP/1.1 404 Not Found." space
# Closed from its OK, once heard (a key sent before the report has the focus is lost to the
# window it blocks, and Alt+F4 would then close the report instead of the window).
wait_for 10 "the OK button of the error report" heard_after "HTTP/1.1 404 Not Found." "确定"
xdotool key --clearmodifiers space
wait_for 10 "the error report closed" windows_shown 1

# --- close with Alt+F4 --------------------------------------------------------------------------
xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
timeout 15 tail --pid="$zorvane_pid" -f /dev/null || fail "zorvane still runs after Alt+F4"
zorvane_pid=
echo "orca-walk: all heard; Orca's log in $work/orca.log"
