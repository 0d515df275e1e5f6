# Helpers for benchmark sections, sourced by bench/run and by any section script.
#
# A section prints the rows of its part of the table on standard output, one line each,
# made with `row`; everything else it says goes to standard error. These variables are set
# for it:
#   BENCH_ROOT     the checkout
#   BENCH_BUILD    the release build with the benchmarks (build/bench)
#   BENCH_OUT      a folder for results, emptied at the start of the run
#   BENCH_DISPLAY  the virtual X display (":N"), empty with --no-window
#   BENCH_PLAY_SECONDS  how long a game is watched for its CPU and disk figures

# gbench NAME BINARY [VAR=VALUE...] [-- ARGS...]: runs a Google Benchmark binary with the
# variables in its environment; its results go to $BENCH_OUT/NAME.json for `value`.
gbench() {
    local name="$1" binary="$2"
    shift 2
    local vars=() args=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do vars+=("$1"); shift; done
    [ "${1:-}" = "--" ] && shift
    args=("$@")
    echo "== $name" >&2
    if [ ! -x "$binary" ]; then
        echo "$binary was not built" >&2
        return 0
    fi
    env "${vars[@]}" "$binary" --benchmark_out="$BENCH_OUT/$name.json" \
        --benchmark_out_format=json "${args[@]}" >&2 || echo "$name failed" >&2
}

# value NAME BENCHMARK FIELD [AGGREGATE]: one field of one benchmark's results in
# $BENCH_OUT/NAME.json (empty when missing); times in ms. BENCHMARK also matches
# BENCHMARK/ARGS. With AGGREGATE (median, mean, ...) the field of that aggregate over the
# repetitions (--benchmark_repetitions), else of a single run.
value() {
    local file="$BENCH_OUT/$1.json"
    [ -f "$file" ] || { echo ""; return; }
    awk -v want="$2" -v field="$3" -v aggregate="${4:-}" '
        function val(line) { sub(/^[^:]*: */, "", line); sub(/,$/, "", line); gsub(/"/, "", line); return line }
        /"name": / { name = val($0); inside = (name == want || index(name, want "/") == 1) && !done; unit = ""; v = ""; agg = "" }
        inside && /"aggregate_name": / { agg = val($0) }
        inside && /"error_occurred": true/ { inside = 0 }
        inside && $0 ~ "\"" field "\": " { v = val($0) }
        inside && /"time_unit": / { unit = val($0) }
        inside && /^ *}/ {
            if (v != "" && agg == aggregate) {
                if (field == "real_time" || field == "cpu_time") {
                    if (unit == "ns") v /= 1e6; else if (unit == "us") v /= 1e3; else if (unit == "s") v *= 1e3
                }
                printf "%.6g\n", v
                done = 1
            }
            inside = 0
        }' "$file"
}

# row FIGURE MEASURED GOAL HOLDS: one line of the table. HOLDS is what `check` said, or
# "—" for a figure without a goal.
row() {
    echo "| $1 | $2 | $3 | $4 |"
}

# check EXPRESSION VALUE...: "pass" or "fail" by an awk expression over the values, or
# "not measured" when one of them is missing.
check() {
    local expr="$1"
    shift
    for v in "$@"; do [ -z "$v" ] && { echo "not measured"; return; }; done
    if awk "BEGIN { exit !($expr) }" 2>/dev/null; then echo "pass"; else echo "fail"; fi
}

# fmt VALUE [DECIMALS]: the value rounded, or "n/a".
fmt() { [ -n "$1" ] && printf "%.${2:-2}f" "$1" || echo "n/a"; }
# ratio A B: A / B to two places, or empty when either is missing or B is 0.
ratio() { [ -n "$1" ] && [ -n "$2" ] && awk "BEGIN { if ($2 != 0) printf \"%.2f\", $1 / $2 }" || echo ""; }
# joined VALUE...: the values with " / " between them.
joined() { local IFS=/; echo "$*" | sed 's#/# / #g'; }
# median VALUE...: the median of the values given (empty ones left out), or empty when
# there are none.
median() {
    printf '%s\n' "$@" | awk 'NF { v[n++] = $1 } END {
        if (n == 0) exit
        for (i = 1; i < n; ++i) for (j = i; j > 0 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        printf "%.6g\n", n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2 }'
}
