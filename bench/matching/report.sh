#!/usr/bin/env bash
# Markdown tables from a results file written by run.sh.
set -euo pipefail
awk '
function get(key, field,   k) { k = key SUBSEP field; return (k in v) ? v[k] : "" }
function secs(key) {
  if (get(key, "status") == "timeout") return "timeout"
  if (get(key, "status") != "ok") return (get(key, "status") == "" ? "-" : get(key, "status"))
  return sprintf("%.3f", get(key, "median_s"))
}
function ratio(a, b,   sa, sb) {
  sa = get(a, "status"); sb = get(b, "status")
  if (sa == "ok" && sb == "ok" && get(b, "median_s") > 0) return sprintf("%.2f", get(a, "median_s") / get(b, "median_s"))
  if (sa == "ok" && sb == "timeout") return "< " sprintf("%.2f", get(a, "median_s") / timeout_s)
  if (sa == "timeout" && sb == "ok") return "> " sprintf("%.2f", timeout_s / get(b, "median_s"))
  return "-"
}
{
  for (i = 1; i <= NF; ++i) { p = index($i, "="); f[substr($i, 1, p - 1)] = substr($i, p + 1) }
  key = f["family"] SUBSEP f["size"] SUBSEP f["mode"]
  for (k in f) v[key, k] = f[k]
  cell = f["family"] SUBSEP f["size"]
  if (!(cell in seen)) { seen[cell] = 1; order[++cells] = cell }
  delete f
}
END {
  timeout_s = ENVIRON["BENCH_TIMEOUT"] == "" ? 60 : ENVIRON["BENCH_TIMEOUT"]
  print "### Matching time (median seconds, the matching alone)\n"
  print "| family | n | m | cardinality | talvisk | LEMON | Boost | talvisk/LEMON | talvisk/Boost |"
  print "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
  for (c = 1; c <= cells; ++c) {
    split(order[c], fs, SUBSEP); t = order[c] SUBSEP "talvisk"; l = order[c] SUBSEP "lemon"; b = order[c] SUBSEP "boost"
    card = ""; agree = 1
    for (j = 1; j <= 3; ++j) {
      k = (j == 1 ? t : j == 2 ? l : b)
      if (get(k, "status") != "ok") continue
      if (card == "") card = get(k, "card"); else if (get(k, "card") != card) agree = 0
    }
    if (!agree) { card = "MISMATCH " get(t, "card") "/" get(l, "card") "/" get(b, "card"); mismatches++ }
    m = get(l, "m"); if (m == "") m = get(t, "m"); if (m == "") m = get(b, "m")
    printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", fs[1], fs[2], m, card, secs(t), secs(l), secs(b), ratio(t, l), ratio(t, b)
  }
  print "\n### Reading (warm page cache, median)\n"
  print "| family | n | file MB | cat MB/s | ReadGraph MB/s | ReadGraph s | ReadGraph/cat time |"
  print "|---|---:|---:|---:|---:|---:|---:|"
  for (c = 1; c <= cells; ++c) {
    split(order[c], fs, SUBSEP); k = order[c] SUBSEP "cat"; r = order[c] SUBSEP "readgraph"
    if (get(k, "status") != "ok") continue
    rs = get(r, "status") == "ok" ? sprintf("%.0f", get(r, "mb_s")) : secs(r)
    rt = get(r, "status") == "ok" ? sprintf("%.3f", get(r, "median_s")) : "-"
    printf "| %s | %s | %.1f | %.0f | %s | %s | %s |\n", fs[1], fs[2], get(k, "bytes") / 1e6, get(k, "mb_s"), rs, rt, ratio(r, k)
  }
  print "\n### Memory (MB: resident growth for the graph, peak above it during the matching, process peak)\n"
  print "| family | n | talvisk graph | talvisk match | talvisk peak | LEMON graph | LEMON match | LEMON peak | Boost graph | Boost match | Boost peak | talvisk/LEMON peak |"
  print "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  for (c = 1; c <= cells; ++c) {
    split(order[c], fs, SUBSEP); row = "| " fs[1] " | " fs[2]
    for (j = 1; j <= 3; ++j) {
      k = order[c] SUBSEP (j == 1 ? "talvisk" : j == 2 ? "lemon" : "boost")
      if (get(k, "status") == "ok") row = row sprintf(" | %.1f | %.1f | %.1f", get(k, "graph_mb"), get(k, "match_peak_mb"), get(k, "peak_mb"))
      else row = row " | - | - | -"
    }
    t = order[c] SUBSEP "talvisk"; l = order[c] SUBSEP "lemon"
    pr = (get(t, "status") == "ok" && get(l, "status") == "ok") ? sprintf("%.2f", get(t, "peak_mb") / get(l, "peak_mb")) : "-"
    print row " | " pr " |"
  }
  octave = 0
  for (c = 1; c <= cells; ++c) if (get(order[c] SUBSEP "octave", "status") != "") octave = 1
  if (octave) {
    print "\n### The whole talvisk call inside Octave (median of 3, output.txt included)\n"
    print "| family | n | talvisk() in Octave s | ReadGraph + matching s | output.txt MB |"
    print "|---|---:|---:|---:|---:|"
    for (c = 1; c <= cells; ++c) {
      split(order[c], fs, SUBSEP); o = order[c] SUBSEP "octave"
      if (get(o, "status") == "") continue
      t = order[c] SUBSEP "talvisk"; r = order[c] SUBSEP "readgraph"
      parts = (get(t, "status") == "ok" && get(r, "status") == "ok") ? sprintf("%.3f", get(t, "median_s") + get(r, "median_s")) : "-"
      ob = get(o, "status") == "ok" ? sprintf("%.1f", get(o, "out_bytes") / 1e6) : "-"
      printf "| %s | %s | %s | %s | %s |\n", fs[1], fs[2], secs(o), parts, ob
    }
  }
  work = 0
  for (c = 1; c <= cells; ++c) if (get(order[c] SUBSEP "procedure", "status") != "") work = 1
  if (work) {
    print "\n### Work of talvisk'"'"'s procedure (counted by the plain rendering; * = stopped by the time-out, counts so far)\n"
    print "| family | n | plain s | searches | failed | edges scanned | vertices labelled | LabelByEdge (fruitful) | FindEdgeLabel steps | join-walk steps | queue-pass steps | reset slots | mates = plain |"
    print "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|"
    for (c = 1; c <= cells; ++c) {
      split(order[c], fs, SUBSEP); k = order[c] SUBSEP "procedure"; t = order[c] SUBSEP "talvisk"
      st = get(k, "status"); if (st == "") continue
      mark = st == "timeout" ? "*" : ""
      same = "-"
      if (st == "ok" && get(t, "status") == "ok") same = get(t, "mates_fnv") == get(k, "mates_fnv") ? "yes" : "NO"
      if (same == "NO") differ++
      printf "| %s | %s | %s | %s%s | %s | %s | %s | %s (%s) | %s | %s | %s | %s | %s |\n", fs[1], fs[2], secs(k), get(k, "searches"), mark, get(k, "failed"), get(k, "edges_scanned"), get(k, "labelled"), get(k, "label_by_edge"), get(k, "fruitful"), get(k, "find_edge_steps"), get(k, "flag_steps"), get(k, "queue_pass_steps"), get(k, "reset_slots"), same
    }
  }
  if (differ) print "\n**" differ " mate table(s) differ from the plain procedure**"
  if (mismatches) { print "\n**" mismatches " cardinality mismatch(es)**"; exit 1 }
}' "$1"
