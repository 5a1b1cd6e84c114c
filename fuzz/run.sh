#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz") and runs all of them at once for
# the given number of seconds, a process each.
#
#   fuzz/run.sh SECONDS [TARGET...]     TARGET: parse_fuzzer, convert_fuzzer
#
# The corpus of each target grows in $FUZZ_WORK/corpus/TARGET (default
# build/fuzz/work), seeded from modules written by make_seeds; inputs that
# crash, leak or hang land in $FUZZ_WORK/artifacts/TARGET, and each run's
# output in $FUZZ_WORK/TARGET.log. Extra libFuzzer flags can be given in
# $FUZZ_FLAGS. The exit status is non-zero when a target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(parse_fuzzer convert_fuzzer)

build=$root/build/fuzz
work=$(realpath -m "${FUZZ_WORK:-$build/work}")
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

mkdir -p "$work/seeds"
"$build/fuzz/make_seeds" "$work/seeds"

# The targets run side by side, one process each (libFuzzer's own loop is
# single-threaded), so that a run takes SECONDS however many there are; each
# one's output goes to its log, printed when all have ended.
declare -A pids
for target in "${targets[@]}"; do
  corpus=$work/corpus/$target
  artifacts=$work/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  echo "== $target: ${seconds}s, corpus $corpus"
  # -timeout: an input that takes seconds is a hang; -rss_limit_mb: a short
  # input must not need much memory; -max_len leaves room for files that
  # declare many patterns or instruments.
  # shellcheck disable=SC2086
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" ${FUZZ_FLAGS:-} \
      "$corpus" "$work/seeds" >"$work/$target.log" 2>&1 &
  pids[$target]=$!
done

status=0
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    echo "== $target: nothing found ($work/$target.log)"
    grep -E '^(Done|stat::)' "$work/$target.log" || true
  else
    echo "== $target found a problem; see $work/artifacts/$target and its log:" >&2
    cat "$work/$target.log" >&2
    status=1
  fi
done
exit $status
