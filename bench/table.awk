# Reads the benchmarks' --table lines (name, median ms, bytes/s, counters, error, fastest ms,
# slowest ms; tab-separated; a "machine:" line first; "missing: PROGRAM WHY" for a program that
# gave no figures) and prints the table, then one line per goal, `ratio NAME VALUE` (the largest
# ratio where there are several sizes; `-` when a case it needs gave no figure), every line even
# when some miss. The misses (a ratio over its goal or without a figure, a case that failed its
# own checks, a program that gave no figures) are listed at the end, and then the exit status
# is 1.
# Every comparison, once: the cases it applies to (a regular expression over their names), the
# part of a case's name to replace (a sub() pattern) and by what to name its reference ("memory":
# the run's memory against its reply), the goal's ratio ("" for none) and limit, and the name
# endings that must each have a figure. A case's reference in the table's last column is that of
# the first comparison that applies to it; every goal prints its ratio line, in this order.
function compare(cases, from, to, ratio, limit, sizes) {
  compared++
  pattern[compared] = cases
  replaced[compared] = from
  by[compared] = to
  goalOf[compared] = ratio
  limitOf[compared] = limit
  sizesOf[compared] = sizes
}

BEGIN {
  FS = "\t"
  compare("^startup/zorvane$", "zorvane", "widgets", "expose_vs_widgets", 1.0, "")
  compare("^startup/zorvane$", "zorvane", "bare", "expose_vs_bare", 1.0, "")
  compare("^startup/zorvane_cold$", "_cold", "", "cold_vs_warm", 1.2, "")
  compare("^audio/zorvane$", "zorvane", "prepared", "first_audio_vs_prepared", 1.0, "")
  compare("^audio/zorvane$", "zorvane", "playbin", "first_audio_vs_playbin", 1.0, "")
  compare("^audio/zorvane_cold$", "_cold", "", "", 0, "")
  compare("^run/zorvane/", "zorvane", "curl_mawk", "run_vs_awk", 1.0,
          "/10 /1000 /100000 /1000000")
  compare("^run/zorvane/1000000?$", "zorvane", "curl_grep", "run_vs_grep", 1.0,
          "/100000 /1000000")
  compare("^run/zorvane/1000000$", "", "memory", "peak_vs_reply", 3, "/1000000")
  compare("^run/curl_grep/", "curl_grep", "curl_mawk", "", 0, "")
  compare("^play/zorvane$", "zorvane", "widgets", "rss_run_vs_widgets", 1.1, "")
  compare("^play/zorvane$", "zorvane", "bare", "rss_run_vs_bare", 1.1, "")
  compare("^play/bare_text$", "bare_text", "bare", "", 0, "")
  compare("^run/zorvane_again/1000000?$", "zorvane_again", "zorvane", "again_vs_first", 1.1,
          "")
  compare("^request/zorvane$", "zorvane", "libcurl", "request_vs_libcurl", 1.1, "")
  compare("^list/AddResultLine/", "AddResultLine", "view", "list_vs_bulk", 1.0, "")
  compare("^list/AddResultLine_per_line/", "AddResultLine_per_line", "view", "", 0, "")
  compare("^key/long_line$", "long_line", "short_lines", "long_line_key", 1.5, "")
  # The scan where the reply is out of every processor's caches.
  compare("^scan/64MiB$", "scan", "floor", "scan_vs_floor", 5, "64MiB")
  compare("^(scan|keep_values|literal)/", "^[a-z_]+", "floor", "", 0, "")
  compare("^(scan|literal)_malformed/", "^[a-z]+_", "floor_", "", 0, "")
}

function shown(t) {
  if (t < 0.01) return sprintf("%.2f us", t * 1e3)
  if (t < 10) return sprintf("%.3f ms", t)
  return sprintf("%.1f ms", t)
}

# The reference the table's last column compares a case with; "" for none.
function reference(name, k, r) {
  for (k = 1; k <= compared; k++) {
    if (name !~ pattern[k] || by[k] == "memory") continue
    r = name
    sub(replaced[k], by[k], r)
    return r
  }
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

# Comparison k's goal: the largest ratio over the cases it applies to, each against its
# reference. Every size in its list must have a figure. Prints the ratio line and notes a miss.
function goal(k, ratio, limit, n, r, v, w, seen, missing, j, count, want) {
  ratio = goalOf[k]
  limit = limitOf[k]
  w = ""
  missing = ""
  for (n in time) if (n ~ pattern[k]) {
    if (by[k] == "memory") v = memory(n)
    else { r = n; sub(replaced[k], by[k], r); v = against(n, r) }
    if (v == "") { missing = missing " " n; continue }
    seen[n] = 1
    if (w == "" || v > w) w = v
  }
  count = split(sizesOf[k], want, " ")
  for (j = 1; j <= count; j++) {
    v = 0
    for (n in seen) if (substr(n, length(n) - length(want[j]) + 1) == want[j]) v = 1
    if (!v && index(missing, want[j]) == 0) missing = missing " (" want[j] ")"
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
  for (k = 1; k <= compared; k++) if (goalOf[k] != "") goal(k)
  if (missed > 0) {
    print ""
    print "missed:"
    for (i = 1; i <= missed; i++) print "  " misses[i]
    exit 1
  }
}
