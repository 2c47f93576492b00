#!/usr/bin/env bash
# Checks the stand-in site over real HTTP: the play-data replies carry the scanner's markers the
# way the product reads them, the media are real files served with Range support, the other
# albums take their roads, every request is logged, and the site stops cleanly on a signal.
#   site-check.sh ZORVANE_SITE WORK_DIR
set -euo pipefail
export LC_ALL=C  # the replies are GBK: match bytes, not characters
site=$(realpath "$1")
work=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work"

site_pid=
site_pids=()
trap 'stop_pids "${site_pids[@]}"' EXIT
start_site site.log 0 "$site" || fail "the site did not start: $site_error"
playdata="$site_origin/photo2video/_.php?a=play&id="

status() { curl -s -o /dev/null -w '%{http_code}' "$@"; }

# --- the demo album's reply -------------------------------------------------------------------
curl -sf -o demo.reply "${playdata}demo" || fail "demo reply not served"
iconv -f GBK -t UTF-8 demo.reply >demo.utf8 || fail "demo reply is not valid GBK"
grep -q 'title="夏夜的旋律"' demo.utf8 || fail "demo reply lacks its Chinese title"
# The title must really be GBK on the wire, not UTF-8.
grep -qa "$(printf '\xcf\xc4\xd2\xb9')" demo.reply || fail "title bytes are not GBK"

# Entries one a line, CR LF after each; the song entry ends in `" >`, picture entries in `" />`.
tr -d '\r' <demo.reply >demo.lf
[ "$(grep -ac $'\r$' demo.reply)" -eq "$(wc -l <demo.reply)" ] || fail "a line does not end in CR LF"
song_line=$(grep -an 'song="' demo.lf | cut -d: -f1)
[ "$(grep -ac 'song="' demo.lf)" -eq 1 ] || fail "demo reply must hold exactly one song entry"
grep -aq "song=\"$site_origin/media/demo/song.wav\" >" demo.lf || fail "song entry lacks its end marker"
mapfile -t pictures < <(sed -n 's/.* path="\([^"]*\)" \/>$/\1/p' demo.lf)
[ "${#pictures[@]}" -eq "$(grep -ac 'path=' demo.lf)" ] || fail "a picture entry lacks its end marker"
[ "${#pictures[@]}" -ge 8 ] && [ "${#pictures[@]}" -le 12 ] || fail "demo has ${#pictures[@]} pictures"
first_picture_line=$(grep -an 'path="' demo.lf | head -1 | cut -d: -f1)
[ "$song_line" -lt "$first_picture_line" ] || fail "song entry does not come first"
# A key at the very first byte counts as absent for the product.
[ "$(head -c 5 demo.reply)" != "song=" ] && [ "$(head -c 5 demo.reply)" != "path=" ] ||
  fail "reply starts with a presence key"

# --- media: real files, Range answered ----------------------------------------------------------
curl -sf -o song.wav "$site_origin/media/demo/song.wav" || fail "song not served"
file -b song.wav | grep -q 'WAVE audio' || fail "song is not a WAV file: $(file -b song.wav)"
length=$(soxi -D song.wav)
awk -v l="$length" 'BEGIN { exit !(l >= 5 && l <= 15) }' || fail "song lasts ${length}s"
declare -A seen=()
for url in "${pictures[@]}"; do
  curl -sf -o picture.png "$url" || fail "picture $url not served"
  file -b picture.png | grep -q '^PNG image data' || fail "$url is not a PNG"
  sum=$(md5sum <picture.png)
  [ -z "${seen[$sum]:-}" ] || fail "$url is the same image as another picture"
  seen[$sum]=1
done
[ "$(status -r 1000-1999 "$site_origin/media/demo/song.wav")" = 206 ] || fail "Range not answered with 206"
curl -sf -r 1000-1999 -o part.bin "$site_origin/media/demo/song.wav"
cmp -s part.bin <(tail -c +1001 song.wav | head -c 1000) || fail "Range answered with the wrong bytes"

# --- the other albums -------------------------------------------------------------------------
curl -sf "${playdata}nosong" | grep -qa 'path="' || fail "nosong lists no pictures"
if curl -sf "${playdata}nosong" | grep -qa "song="; then fail "nosong has a song entry"; fi
curl -sf "${playdata}late" | tr -d '\r' >late.lf
[ "$(grep -an 'song="' late.lf | cut -d: -f1)" -gt "$(grep -an 'path="' late.lf | tail -1 | cut -d: -f1)" ] ||
  fail "late: the song entry is not after every picture"
[ "$(status "${playdata}empty")" = 200 ] && [ -z "$(curl -s "${playdata}empty")" ] ||
  fail "empty album is not an empty 200 reply"
[ "$(status "${playdata}moved")" = 302 ] || fail "moved is not a redirect"
cmp -s <(curl -sfL "${playdata}moved") demo.reply || fail "moved does not lead to the demo reply"
[ "$(status "${playdata}gone")" = 404 ] || fail "gone is not a 404"
[ "$(status "${playdata}nosuchalbum")" = 404 ] || fail "an unknown id is not a 404"
start=$SECONDS
curl -sf "${playdata}slow" | grep -qa 'song="' || fail "slow album has no song"
[ $((SECONDS - start)) -ge 2 ] || fail "slow album answered at once"
curl -sf "$site_origin/album/p_demo.swf" | grep -q 'p_demo.swf' || fail "album page not served"

# --- the request log and a clean stop ---------------------------------------------------------
grep -qx 'GET /photo2video/_.php?a=play&id=demo 200' site.log || fail "request not logged"
grep -qx 'GET /photo2video/_.php?a=play&id=gone 404' site.log || fail "404 not logged"
grep -qx 'GET /media/demo/song.wav 206' site.log || fail "Range request not logged"
# A signal straight after start-up too: several rounds, because a stop that comes early is where
# a server can miss it.
first=1
for signal in TERM INT TERM INT TERM INT; do
  [ -n "$first" ] || start_site site.log 0 "$site" || fail "the site did not start: $site_error"
  first=
  kill -"$signal" "$site_pid"
  rc=0
  timeout 10 tail --pid="$site_pid" -f /dev/null || fail "site did not stop on SIG$signal"
  wait "$site_pid" || rc=$?
  site_pid=
  [ "$rc" -eq 0 ] || fail "site exited with $rc on SIG$signal"
  grep -q "^zorvane-site: stopped (SIG$signal)" site.log || fail "no stop line on SIG$signal"
done

# A signal while the site is still starting (it has blocked the signals it waits for but is not
# serving yet) ends it cleanly as well. The process must be the site before its mask counts: bash
# forks its background child with SIGINT and SIGTERM blocked and unblocks them just before the
# exec, so a mask read in that window is bash's, and a SIGTERM sent then kills the child (143).
blocks_sigterm() {
  local key value
  [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$site" ] || return 1
  # Read without a child process, so the first look comes as soon after the fork as it can.
  while read -r key value; do
    [ "$key" = SigBlk: ] && { (((16#$value >> 14) & 1)); return; }
  done <"/proc/$1/status"
  return 1
}
for round in 1 2 3 4 5; do
  "$site" --port 0 >early.log 2>&1 &
  early=$!
  site_pids+=("$early")
  wait_for 10 "the site to block SIGTERM" blocks_sigterm "$early"
  kill -TERM "$early"
  rc=0
  timeout 10 tail --pid="$early" -f /dev/null || fail "site did not stop on SIGTERM during start-up"
  wait "$early" || rc=$?
  [ "$rc" -eq 0 ] || fail "site exited with $rc on SIGTERM during start-up (round $round)"
done

# A port that is taken is an error, not a silent second server.
start_site site.log 0 "$site" || fail "the site did not start: $site_error"
port=${site_origin##*:}
rc=0
timeout 10 "$site" --port "$port" >taken.log 2>&1 || rc=$?
[ "$rc" -eq 1 ] || fail "a taken port gave exit code $rc"
echo "site-check: all passed"
