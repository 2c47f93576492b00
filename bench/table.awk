# Reads the benchmarks' --table lines (name, median ms, bytes/s, counters, error, fastest ms,
# slowest ms; tab-separated; a "machine:" line first) and prints the table, then one line per
# goal, `ratio NAME VALUE`, the largest ratio where there are several sizes. Exits 1 when a case
# failed its own checks.
BEGIN { FS = "\t" }

function shown(t) {
  if (t < 0.01) return sprintf("%.2f us", t * 1e3)
  if (t < 10) return sprintf("%.3f ms", t)
  return sprintf("%.1f ms", t)
}

# The reference each measured case is compared with.
function reference(name, r) {
  r = name
  if (sub(/^scan_malformed\//, "floor_malformed/", r)) return r
  if (sub(/^literal_malformed\//, "floor_malformed/", r)) return r
  if (sub(/^scan\//, "floor/", r)) return r
  if (sub(/^keep_values\//, "floor/", r)) return r
  if (sub(/^literal\//, "floor/", r)) return r
  if (sub(/^list\/AddResultLine(_per_line)?\//, "list/bulk/", r)) return r
  if (sub(/^run\/zorvane_again\//, "run/zorvane/", r)) return r
  if (sub(/^run\/zorvane\//, "run/curl_grep/", r)) return r
  if (sub(/^startup\/zorvane_cold$/, "startup/zorvane", r)) return r
  if (sub(/^startup\/zorvane$/, "startup/bare", r)) return r
  if (sub(/^play\/(zorvane|bare_text)$/, "play/bare", r)) return r
  if (sub(/^audio\/zorvane_cold$/, "audio/zorvane", r)) return r
  if (sub(/^audio\/zorvane$/, "audio/playbin", r)) return r
  if (sub(/^request\/zorvane$/, "request/libcurl", r)) return r
  return ""
}

# The measured case against its reference: peak RSS for the playing runs, time for the rest.
function versus(name, r) {
  r = reference(name)
  if (r == "" || !(r in time)) return ""
  if (name ~ /^play\//) return rss[r] > 0 ? rss[name] / rss[r] : ""
  return time[r] > 0 ? time[name] / time[r] : ""
}

# The largest ratio over the cases whose names match pattern.
function worst(pattern, n, v, w) {
  w = 0
  for (n in time) if (n ~ pattern) { v = versus(n); if (v != "" && v > w) w = v }
  return w
}

/^machine:/ { print; print ""; next }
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
    } else {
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
    if (n in failed) { printf "%-36s FAILED: %s\n", n, failed[n]; bad = 1; continue }
    v = versus(n)
    printf "%-36s %11s %23s %11s %18s %7s\n", n, shown(time[n]), spread[n], rate[n], extra[n],
           v == "" ? "" : sprintf("%.2fx", v)
  }
  print ""
  printf "ratio expose_vs_bare %.2f\n", worst("^startup/zorvane$")
  printf "ratio cold_vs_warm %.2f\n", worst("^startup/zorvane_cold$")
  printf "ratio first_audio_vs_playbin %.2f\n", worst("^audio/zorvane$")
  printf "ratio run_vs_grep %.2f\n", worst("^run/zorvane/")
  printf "ratio rss_run_vs_bare %.2f\n", worst("^play/zorvane$")
  printf "ratio again_vs_first %.2f\n", worst("^run/zorvane_again/")
  printf "ratio request_vs_libcurl %.2f\n", worst("^request/zorvane$")
  printf "ratio list_vs_bulk %.2f\n", worst("^list/AddResultLine/")
  # The scan where the reply leaves the caches (4 MiB and up).
  printf "ratio scan_vs_floor %.2f\n", worst("^scan/(4MiB|64MiB)$")
  exit bad
}
