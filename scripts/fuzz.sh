#!/bin/sh
# Builds the libFuzzer targets of fuzz/ (clang 14 with AddressSanitizer and
# UBSan, in build-fuzz/ or $VORL_FUZZ_BUILD_DIR) and runs them all at once
# for SECONDS each, from the checked-in seeds in fuzz/seeds/ plus the
# corpus earlier runs kept. Any finding (a sanitizer report, a signal, a
# hang over 2 s, an allocation over 512 MB, a failed expectation of a
# target) is saved as crash-*, leak-*, timeout-* or oom-* in the run folder
# and makes the script exit 1; every finding becomes a fixture and a fix.
#
# Usage: scripts/fuzz.sh SECONDS [target...]
#   targets: fuzz_pass fuzz_to_c fuzz_streams (default: all)
#   VORL_FUZZ_WORK  the run folder (corpora, findings, logs);
#                   default: the build folder's fuzz-run/
#   VORL_FUZZ_FORK  run each target as N worker processes that are
#                   restarted now and then (for long runs: the library
#                   abandons what a refused input built, so one process
#                   grows); findings do not stop the others then
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
[ $# -ge 1 ] || { echo "usage: scripts/fuzz.sh SECONDS [target...]" >&2; exit 1; }
SECONDS_EACH=$1
shift
TARGETS=${*:-"fuzz_pass fuzz_to_c fuzz_streams"}
BUILD=${VORL_FUZZ_BUILD_DIR:-build-fuzz}

# The compiler and libFuzzer, for this build only.
sh scripts/deps.sh clang-14 libclang-rt-14-dev
echo "== configuring $BUILD"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -DVORL_SANITIZE=ON -DVORL_FUZZ=ON \
  -DVORL_BUILD_TESTS=OFF -DVORL_BUILD_CC=OFF >/dev/null
echo "== building $BUILD"
cmake --build "$BUILD" -j "${VORL_JOBS:-6}" --target $TARGETS >/dev/null

BUILD=$(cd "$BUILD" && pwd)
WORK=${VORL_FUZZ_WORK:-$BUILD/fuzz-run}
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
export ASAN_OPTIONS="detect_leaks=0:quarantine_size_mb=16:malloc_context_size=10:${ASAN_OPTIONS:-}"
export VORL_FUZZ_TMP="$WORK"

# Findings are counted from this run on; earlier ones stay where they are.
marker="$WORK/.started"
touch "$marker"
pids=""
for t in $TARGETS; do
  seeds=$ROOT/fuzz/seeds/${t#fuzz_}
  mkdir -p "$WORK/$t/corpus" "$WORK/$t/findings"
  set -- -max_total_time="$SECONDS_EACH" -timeout=2 -malloc_limit_mb=512 \
    -rss_limit_mb=2560 -dict="$ROOT/fuzz/vorl.dict" -print_final_stats=1 \
    -artifact_prefix="$WORK/$t/findings/"
  if [ -n "${VORL_FUZZ_FORK:-}" ]; then
    set -- "$@" -fork="$VORL_FUZZ_FORK" -ignore_crashes=1 -ignore_ooms=0 -ignore_timeouts=0
  fi
  echo "== $t for $SECONDS_EACH s (log: $WORK/$t/log)"
  (cd "$WORK/$t" && exec "$BUILD/fuzz/$t" "$@" corpus "$seeds" > log 2>&1) &
  pids="$pids $!"
done
status=0
for p in $pids; do wait "$p" || status=1; done

for t in $TARGETS; do
  stats=$(grep -E "^(stat::number_of_executed_units|#[0-9]+ *DONE)" "$WORK/$t/log" | tail -1)
  found=$(find "$WORK/$t/findings" -type f -newer "$marker" | wc -l)
  echo "== $t: $stats; findings: $found"
  [ "$found" -eq 0 ] || status=1
done
[ $status -eq 0 ] && echo "== no findings" || echo "== findings: see $WORK/*/findings and the logs"
exit $status
