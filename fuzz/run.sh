#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz") and runs each of them in turn for
# the given number of seconds, one process at a time.
#
#   fuzz/run.sh SECONDS [TARGET...]     TARGET: parse_fuzzer, convert_fuzzer
#
# The corpus of each target grows in $FUZZ_WORK/corpus/TARGET (default
# build/fuzz/work), seeded from modules written by make_seeds; inputs that
# crash, leak or hang land in $FUZZ_WORK/artifacts/TARGET. Extra libFuzzer
# flags can be given in $FUZZ_FLAGS. The exit status is non-zero when a
# target found something.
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

status=0
for target in "${targets[@]}"; do
  corpus=$work/corpus/$target
  artifacts=$work/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  echo "== $target: ${seconds}s, corpus $corpus"
  # -timeout: an input that takes seconds is a hang; -rss_limit_mb: a short
  # input must not need much memory; -max_len leaves room for files that
  # declare many patterns or instruments.
  # shellcheck disable=SC2086
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" ${FUZZ_FLAGS:-} \
      "$corpus" "$work/seeds"; then
    echo "== $target found a problem; see $artifacts" >&2
    status=1
  fi
done
exit $status
