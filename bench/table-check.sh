#!/usr/bin/env bash
# bench/table.awk on made-up benchmark rows: every ratio line is printed whatever misses; a
# ratio over its goal, a case that failed its checks, a case without a figure and a program
# that gave none are each listed at the end, and only then is the exit status 1.
#   table-check.sh TABLE_AWK
set -euo pipefail
table=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

# One row: name, median ms, then the counters and the error (tab-separated, as --table writes).
row() { printf '%s\t%s\t\t%s\t%s\t%s\t%s\n' "$1" "$2" "${3:-}" "${4:-}" "$2" "$2"; }

# Rows that meet every goal; the argument names a row to leave out or change.
rows() {
  echo "machine: 1 CPUs, test"
  row startup/bare 100; row startup/widgets 95; row startup/zorvane 90; row startup/zorvane_cold 95
  row audio/playbin 100; row audio/prepared 96; row audio/zorvane 95
  row play/bare 1 peak_rss_MiB=50; row play/widgets 1 peak_rss_MiB=52
  row play/zorvane 1 peak_rss_MiB=55
  row request/libcurl 2; row request/zorvane 2
  row list/view/100000 20; row list/AddResultLine/100000 18
  row key/short_lines 1; row key/long_line 1.5
  row floor/64MiB 5; row scan/64MiB 15
  for n in 10 1000; do
    row run/curl_mawk/$n 20; row run/curl_grep/$n 24; row run/zorvane/$n 18
    row run/zorvane_again/$n 17
  done
  for n in 100000 1000000; do
    row run/curl_mawk/$n 50; row run/curl_grep/$n 80; row run/zorvane_again/$n 40
  done
  row run/zorvane/100000 45 "above_MiB=10 reply_MiB=4"
  case ${1:-} in
    over) row run/zorvane/1000000 600 "above_MiB=100 reply_MiB=40" ;;
    failed) row run/zorvane/1000000 0 "" "the pane does not read as the album" ;;
    absent) ;;
    *) row run/zorvane/1000000 45 "above_MiB=100 reply_MiB=40" ;;
  esac
  [ "${1:-}" = missing ] && echo "missing: key: the program ended with status 139"
  true
}

ratios=(expose_vs_widgets expose_vs_bare cold_vs_warm first_audio_vs_prepared
  first_audio_vs_playbin run_vs_awk run_vs_grep peak_vs_reply rss_run_vs_widgets rss_run_vs_bare
  again_vs_first request_vs_libcurl list_vs_bulk long_line_key scan_vs_floor)

# case | exit status | what the list of misses must hold ("" for no list)
cases=(
  "met|0|"
  "over|1|run_vs_awk: 12.00, over its goal of 1"
  "failed|1|run/zorvane/1000000: the pane does not read as the album"
  "absent|1|peak_vs_reply: no figure for (/1000000)"
  "missing|1|key: the program ended with status 139"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name want miss <<<"$entry"
  status=0
  out=$(rows "$name" | awk -f "$table") || status=$?
  [ "$status" = "$want" ] || fail "$name: exit status $status, not $want"$'\n'"$out"
  for ratio in "${ratios[@]}"; do
    grep -q "^ratio $ratio " <<<"$out" || fail "$name: no line for $ratio"$'\n'"$out"
  done
  if [ -z "$miss" ]; then
    ! grep -q '^missed:' <<<"$out" || fail "$name: misses listed"$'\n'"$out"
  else
    listed=$(sed -n '/^missed:/,$p' <<<"$out")
    grep -qF "  $miss" <<<"$listed" || fail "$name: \"$miss\" not listed"$'\n'"$out"
  fi
done
echo "table.awk: every case as expected"
