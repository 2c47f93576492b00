# Reads the benchmarks' --table lines (name, median ms, bytes/s, counters, error, fastest ms,
# slowest ms; tab-separated; a "machine:" line first; "missing: PROGRAM WHY" for a program that
# gave no figures) and prints the table, then one line per goal, `ratio NAME VALUE` (the largest
# ratio where there are several sizes; `-` when a case it needs gave no figure), every line even
# when some miss. The misses (a ratio over its goal or without a figure, a case that failed its
# own checks, a program that gave no figures) are listed at the end, and then the exit status
# is 1.
BEGIN { FS = "\t" }

function shown(t) {
  if (t < 0.01) return sprintf("%.2f us", t * 1e3)
  if (t < 10) return sprintf("%.3f ms", t)
  return sprintf("%.1f ms", t)
}

# The reference the table's last column compares a case with.
function reference(name, r) {
  r = name
  if (sub(/^scan_malformed\//, "floor_malformed/", r)) return r
  if (sub(/^literal_malformed\//, "floor_malformed/", r)) return r
  if (sub(/^scan\//, "floor/", r)) return r
  if (sub(/^keep_values\//, "floor/", r)) return r
  if (sub(/^literal\//, "floor/", r)) return r
  if (sub(/^list\/AddResultLine(_per_line)?\//, "list/view/", r)) return r
  if (sub(/^key\/long_line$/, "key/short_lines", r)) return r
  if (sub(/^run\/zorvane_again\//, "run/zorvane/", r)) return r
  if (sub(/^run\/zorvane\//, "run/curl_mawk/", r)) return r
  if (sub(/^run\/curl_grep\//, "run/curl_mawk/", r)) return r
  if (sub(/^startup\/zorvane_cold$/, "startup/zorvane", r)) return r
  if (sub(/^startup\/zorvane$/, "startup/bare", r)) return r
  if (sub(/^play\/(zorvane|bare_text)$/, "play/bare", r)) return r
  if (sub(/^audio\/zorvane_cold$/, "audio/zorvane", r)) return r
  if (sub(/^audio\/zorvane$/, "audio/playbin", r)) return r
  if (sub(/^request\/zorvane$/, "request/libcurl", r)) return r
  return ""
}

# name against r: peak RSS for the playing runs, time for the rest; "" without both figures.
function against(name, r) {
  if (!(name in time) || !(r in time) || (name in failed) || (r in failed)) return ""
  if (name ~ /^play\//) return rss[r] > 0 ? rss[name] / rss[r] : ""
  return time[r] > 0 ? time[name] / time[r] : ""
}

function versus(name) { return against(name, reference(name)) }

# The memory a run took above the window's own, over the reply's bytes.
function memory(name) {
  if (!(name in time) || (name in failed) || !(name in reply) || reply[name] <= 0) return ""
  return above[name] / reply[name]
}

# One goal: the largest ratio over the cases whose names match pattern, each against the case
# that to gives (a sub() replacement of from in its name; from "" with to "memory": the run's
# memory against its reply). Every size in sizes (a space-separated list of name endings) must
# have a figure. Prints the ratio line and notes a miss.
function goal(ratio, limit, pattern, from, to, sizes, n, r, v, w, seen, missing, k, count, want) {
  w = ""
  missing = ""
  for (n in time) if (n ~ pattern) {
    if (to == "memory") v = memory(n)
    else { r = n; sub(from, to, r); v = against(n, r) }
    if (v == "") { missing = missing " " n; continue }
    seen[n] = 1
    if (w == "" || v > w) w = v
  }
  count = split(sizes, want, " ")
  for (k = 1; k <= count; k++) {
    v = 0
    for (n in seen) if (substr(n, length(n) - length(want[k]) + 1) == want[k]) v = 1
    if (!v && index(missing, want[k]) == 0) missing = missing " (" want[k] ")"
  }
  if (w == "" || missing != "") {
    printf "ratio %s -\n", ratio
    misses[++missed] = sprintf("%s: no figure for%s", ratio, missing == "" ? " any case" : missing)
    return
  }
  w = sprintf("%.2f", w) + 0  # the goal holds for the figure as printed
  printf "ratio %s %.2f\n", ratio, w
  if (w > limit) misses[++missed] = sprintf("%s: %.2f, over its goal of %s", ratio, w, limit)
}

/^machine:/ { print; print ""; next }
/^missing:/ { sub(/^missing: /, ""); misses[++missed] = $0; next }
{
  name = $1
  order[++count] = name
  time[name] = $2 + 0
  rate[name] = $3 == "" ? "" : sprintf("%.0f MB/s", $3 / 1e6)
  spread[name] = ($6 == "" || $6 == $7) ? "" : shown($6 + 0) " - " shown($7 + 0)
  extra[name] = ""
  split($4, counters, " ")
  for (k in counters) {
    split(counters[k], pair, "=")
    if (pair[1] == "peak_rss_MiB") {
      rss[name] = pair[2] + 0
      extra[name] = sprintf("peak RSS %.1f MiB", rss[name])
    } else if (pair[1] == "above_MiB") {
      above[name] = pair[2] + 0
      extra[name] = sprintf("peak +%.1f MiB", above[name])
    } else if (pair[1] == "reply_MiB") {
      reply[name] = pair[2] + 0
    } else if (extra[name] == "") {
      extra[name] = sprintf("%s=%d", pair[1], pair[2])
    }
  }
  if ($5 != "") failed[name] = $5
}
END {
  printf "%-36s %11s %23s %11s %18s %7s\n", "benchmark", "median", "fastest - slowest",
         "throughput", "", "vs ref"
  for (i = 1; i <= count; i++) {
    n = order[i]
    if (n in failed) {
      printf "%-36s FAILED: %s\n", n, failed[n]
      misses[++missed] = n ": " failed[n]
      continue
    }
    v = versus(n)
    printf "%-36s %11s %23s %11s %18s %7s\n", n, shown(time[n]), spread[n], rate[n], extra[n],
           v == "" ? "" : sprintf("%.2fx", v)
  }
  print ""
  goal("expose_vs_bare", 1.0, "^startup/zorvane$", "zorvane", "bare", "")
  goal("cold_vs_warm", 1.2, "^startup/zorvane_cold$", "_cold", "", "")
  goal("first_audio_vs_playbin", 1.0, "^audio/zorvane$", "zorvane", "playbin", "")
  goal("run_vs_awk", 1.0, "^run/zorvane/", "zorvane", "curl_mawk", "/100000 /1000000")
  goal("run_vs_grep", 1.0, "^run/zorvane/", "zorvane", "curl_grep", "/100000 /1000000")
  goal("peak_vs_reply", 3, "^run/zorvane/1000000$", "", "memory", "/1000000")
  goal("rss_run_vs_bare", 1.1, "^play/zorvane$", "zorvane", "bare", "")
  goal("again_vs_first", 1.1, "^run/zorvane_again/", "zorvane_again", "zorvane", "")
  goal("request_vs_libcurl", 1.1, "^request/zorvane$", "zorvane", "libcurl", "")
  goal("list_vs_bulk", 1.0, "^list/AddResultLine/", "AddResultLine", "view", "")
  goal("long_line_key", 2, "^key/long_line$", "long_line", "short_lines", "")
  # The scan where the reply is out of every processor's caches.
  goal("scan_vs_floor", 5, "^scan/64MiB$", "scan", "floor", "64MiB")
  if (missed > 0) {
    print ""
    print "missed:"
    for (i = 1; i <= missed; i++) print "  " misses[i]
    exit 1
  }
}
