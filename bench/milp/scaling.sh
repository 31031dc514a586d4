#!/usr/bin/env bash
# Time of one korvane call on a one-row LP as the column count grows, and its ratio to linear.
#
#   bench/milp/scaling.sh [--build DIR] [--limit S] [--sizes "100000 200000 ..."]
#
# Two models per n, each minimising c'x subject to a'x >= 1, x >= 0:
#   identical: c and a all ones (n identical columns, the case that grew as the square);
#   distinct:  c_j = 1 + j/n, a_j = 1 + (j mod 1000)/1000 (no two columns alike).
# "vs linear" is (t / t_first) / (n / n_first): 1 is linear, n/n_first is quadratic. A size is
# skipped when the last time, grown as the square, would pass --limit seconds (default 120).
# The call is timed with tic/toc in octave-cli, the model built beforehand; best of 2 when
# under 5 s.
set -euo pipefail

main() {
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build
limit=120
sizes="100000 200000 400000 1000000 2000000"
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --limit) limit=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--limit S] [--sizes \"n ...\"]" >&2; exit 2 ;;
  esac
done
[[ -f $build/mex/korvane.mex ]] || { echo "no $build/mex/korvane.mex: build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/one_call.m" <<'EOF'
args = argv();
addpath(args{1});
n = str2double(args{2});
if strcmp(args{3}, 'identical')
  c = ones(n, 1); a = sparse(ones(1, n));
else
  j = (1:n)';
  c = 1 + j / n; a = sparse(1 + mod(j', 1000) / 1000);
end
best = Inf;
for rep = 1:2
  tic; [x, f, ~, st] = korvane(1, c, a, 1, 'G', zeros(n, 1), [], [], repmat('C', n, 1)); t = toc;
  if st ~= 101 || abs(a * x - 1) > 1e-6, error('n %d: status %d, a*x = %g', n, st, a * x); end
  best = min(best, t);
  if t >= 5, break; end
end
printf('%.3f\n', best);
EOF

printf '%-10s %10s %10s %10s\n' model n seconds "vs linear"
for model in identical distinct; do
  first_n="" first_t="" last_n="" last_t=""
  for n in $sizes; do
    if [[ -n $last_t ]] &&
       awk -v t="$last_t" -v a="$last_n" -v b="$n" -v l="$limit" 'BEGIN { exit !(t * (b / a) ^ 2 > l) }'; then
      printf '%-10s %10d %10s %10s\n' "$model" "$n" skipped "-"
      continue
    fi
    t=$(cd "$work" && octave-cli -q --no-gui one_call.m "$build/mex" "$n" "$model" 2>/dev/null | tail -1)
    [[ -z $first_t ]] && { first_n=$n; first_t=$t; }
    ratio=$(awk -v t="$t" -v t0="$first_t" -v n="$n" -v n0="$first_n" \
            'BEGIN { printf "%.2f", (t / (t0 > 0 ? t0 : 1e-9)) / (n / n0) }')
    printf '%-10s %10d %10.3f %10s\n' "$model" "$n" "$t" "$ratio"
    last_n=$n last_t=$t
  done
done
}

main "$@"
