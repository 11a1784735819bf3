#!/bin/sh
# measure.sh BUILD PASSES: the dynamic instruction counts (harness --count)
# of each example pass alone and of the chain (constprop, copyprop, lvn,
# licm, dce, twice) on tests/run/programs, the csmith sample (seeds 1-25)
# and the torture sample (150 of BUILD/corpora/torture/execute, from
# scripts/corpora.sh), as the Markdown table of docs/passes.md.
# BUILD is the toolkit's build folder, PASSES the folder examples/passes
# was built in. Run from the toolkit's source folder.
#
# Each cell: the total count without -> with the passes over the programs
# that passed both ways, and the geometric mean of the per-program ratios.
# tests/run/programs/volatile.c polls a flag a timer sets, so its count
# depends on the machine's speed: it runs (it must pass) but is left out
# of the totals.
set -eu
BUILD=$1 PASSES=$2
HERE=$(dirname "$0")
T=${TMPDIR:-/tmp}/vorl-measure.$$
mkdir -p "$T"
trap 'rm -rf "$T"' EXIT
JOBS=${JOBS:-6}

cell() {  # cell CSV: "before -> after (ratio of totals), mean M; F failed"
    python3 - "$1" <<'PY'
import csv, math, sys
rows = list(csv.DictReader(open(sys.argv[1])))
progs = [r for r in rows if r["program"] != "TOTAL"]
failed = sum(1 for r in progs if r["outcome"] not in ("PASS", "REFUSED"))
both = [r for r in progs if r["outcome"] == "PASS" and r["untransformed"] and r["transformed"]
        and not r["program"].endswith("programs/volatile.c")]
b = sum(int(r["untransformed"]) for r in both)
a = sum(int(r["transformed"]) for r in both)
ratios = [int(r["transformed"]) / int(r["untransformed"]) for r in both]
mean = math.exp(sum(map(math.log, ratios)) / len(ratios)) if ratios else 1
print("%d -> %d (%.4f), mean %.4f, %d programs, %d failed"
      % (b, a, a / b if b else 1, mean, len(both), failed))
PY
}

run() {  # run NAME PASS... : one row of the table
    name=$1
    shift
    args=$(sh "$HERE/chain.sh" "$PASSES" "$@")
    printf "| %s |" "$name"
    for set in programs csmith torture; do
        case $set in
        programs) what="tests/run/programs" ;;
        csmith) what="--csmith 1-25" ;;
        torture) what="--sample 150 $BUILD/corpora/torture/execute" ;;
        esac
        # shellcheck disable=SC2086
        python3 tests/run/run.py -q -j "$JOBS" --build "$BUILD" --count --csv "$T/$set.csv" \
            --passes "$args" $what > "$T/$set.out" 2>&1 || true
        printf " %s |" "$(cell "$T/$set.csv")"
    done
    printf "\n"
}

echo "| passes | tests/run/programs | csmith 1-25 | torture sample 150 |"
echo "|---|---|---|---|"
for p in constprop copyprop dce lvn licm; do
    run "$p" "$p"
done
run "chain, twice" constprop copyprop lvn licm dce constprop copyprop lvn licm dce
