#!/usr/bin/env bash
# Prints the converter's performance figures in one run: the whole varnel
# process on a large pattern module against libxmp's xmp_load_module, how the
# time grows when the module doubles, on a 200 MB module made mostly of
# sample data against `cat FILE > /dev/null`, peak memory, and the start-up
# on a small song against a trivial program.
#
#   bench/run.sh [ROUNDS]     (default 15; each figure is the median)
#   VARNEL=/path/to/varnel bench/run.sh    measures that binary instead
#   TRIVIAL=/path/to/program bench/run.sh  and compares it with that program
#
# Builds with the "bench" preset into build/bench. libxmp is installed here
# for the comparison only; varnel never links it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-15}

if [ ! -e /usr/include/xmp.h ]; then
  apt-get install -y libxmp-dev >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y libxmp-dev >/dev/null; }
fi

(cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench >/dev/null)
build="$root/build/bench"
varnel=${VARNEL:-$build/src/varnel}  # another build can be measured in its place

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/measure" "$root/bench/measure.c"
cc -O2 -o "$work/xmp_load" "$root/bench/xmp_load.c" -lxmp

gen="$build/bench/varnel_gen_module"
"$gen" --channels 64 --rows 255 --patterns 254 "$work/large.xm"
"$gen" --channels 32 --rows 255 --patterns 254 "$work/channels32.xm"
"$gen" --channels 64 --rows 254 --patterns 254 "$work/rows254.xm"
"$gen" --channels 64 --rows 127 --patterns 254 "$work/rows127.xm"
"$gen" --channels 64 --rows 255 --patterns 127 "$work/patterns127.xm"
"$gen" --small "$work/small.xm"
"$gen" --small --sample-mb 200 "$work/samples.xm"

# Each case: a name and its command. Every round runs all of them once, so
# that a slow moment of the machine spreads over all cases alike.
cases=(
  "cat|cat $work/large.xm"
  "cat_samples|cat $work/samples.xm"
  "samples|$varnel $work/samples.xm"
  "xmp|$work/xmp_load $work/large.xm"
  "large|$varnel $work/large.xm"
  "channels32|$varnel $work/channels32.xm"
  "rows254|$varnel $work/rows254.xm"
  "rows127|$varnel $work/rows127.xm"
  "patterns127|$varnel $work/patterns127.xm"
  "small|$varnel $work/small.xm"
  "trivial|${TRIVIAL:-$build/bench/varnel_trivial}"
)
# Each case writes its files into a folder of its own: a case that wrote
# over another's would pay for cutting down that case's larger files.
for c in "${cases[@]}"; do mkdir "$work/out-${c%%|*}"; done
cat "$work"/*.xm >/dev/null  # into the page cache
for c in "${cases[@]}"; do (cd "$work/out-${c%%|*}" && $work/measure ${c#*|} >/dev/null); done  # warm-up
for ((i = 0; i < rounds; i++)); do
  for c in "${cases[@]}"; do
    name=${c%%|*}
    cd "$work/out-$name"
    if [ "$name" = xmp ]; then
      # The time of the xmp_load_module call alone, as the program prints it.
      "$work/xmp_load" "$work/large.xm" >>"$work/xmp.ms"
    fi
    "$work/measure" ${c#*|} >>"$work/$name.run"
  done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Median wall (field 1) or CPU (field 2) milliseconds of a case.
wall() { cut -d' ' -f1 "$work/$1.run" | median; }
cpu() { cut -d' ' -f2 "$work/$1.run" | median; }
peak_kb() { cut -d' ' -f3 "$work/$1.run" | sort -n | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v limit="$2" 'BEGIN { print (r <= limit) ? "ok" : "MISSED" }'; }
figure() { printf '  %-40s %9s %9s\n' "$@"; }
# A ratio of two cases by wall time, with the same ratio by CPU time beside it.
compare() {  # label, wall a, wall b, cpu a, cpu b, limit
  local r
  r=$(ratio "$2" "$3")
  printf '  %-40s %9s %9s   target <= %-4s %s\n' "$1" "$r" "$(ratio "$4" "$5")" "$6" "$(verdict "$r" "$6")"
}

size=$(stat -c %s "$work/large.xm")
status=$(cut -d' ' -f4 "$work/large.run" | sort -u | tr '\n' ' ')
xmp_wall=$(cut -d' ' -f1 "$work/xmp.ms" | median)
xmp_cpu=$(cut -d' ' -f2 "$work/xmp.ms" | median)

echo "Large module: 64 channels, 254 patterns of 255 rows, $size bytes; varnel exit status ${status% }."
echo "Medians of $rounds rounds in milliseconds, hot page cache; the machine's load in the last minute: $(cut -d' ' -f1 /proc/loadavg)."
figure "" "wall" "cpu"
figure "varnel, whole process" "$(wall large)" "$(cpu large)"
figure "libxmp xmp_load_module, the call alone" "$xmp_wall" "$xmp_cpu"
figure "libxmp loader, whole process" "$(wall xmp)" "$(cpu xmp)"
figure "cat FILE > /dev/null, whole process" "$(wall cat)" "$(cpu cat)"
compare "varnel / xmp_load_module" "$(wall large)" "$xmp_wall" "$(cpu large)" "$xmp_cpu" 0.5
figure "varnel / cat" "$(ratio "$(wall large)" "$(wall cat)")" "$(ratio "$(cpu large)" "$(cpu cat)")"
echo
echo "Linear growth, whole varnel process: time of the double / time of the half"
compare "channels 32 -> 64" "$(wall large)" "$(wall channels32)" "$(cpu large)" "$(cpu channels32)" 2.4
compare "rows per pattern 127 -> 254" "$(wall rows254)" "$(wall rows127)" "$(cpu rows254)" "$(cpu rows127)" 2.4
compare "patterns 127 -> 254" "$(wall large)" "$(wall patterns127)" "$(cpu large)" "$(cpu patterns127)" 2.4
echo
limit_kb=$(( (2 * size + 16 * 1024 * 1024) / 1024 ))
peak=$(peak_kb large)
echo "Peak resident memory in KiB, the largest of all rounds"
printf '  %-40s %9s   limit %s KiB (2 x file + 16 MiB) %s\n' "varnel, large module" "$peak" "$limit_kb" \
  "$(verdict "$(ratio "$peak" "$limit_kb")" 1)"
printf '  %-40s %9s\n' "libxmp loader, same module" "$(peak_kb xmp)"
echo
samples_size=$(stat -c %s "$work/samples.xm")
samples_status=$(cut -d' ' -f4 "$work/samples.run" | sort -u | tr '\n' ' ')
echo "Sample-heavy module: the small song with $samples_size bytes in all; varnel exit status ${samples_status% }."
figure "" "wall" "cpu"
figure "varnel, whole process" "$(wall samples)" "$(cpu samples)"
figure "cat FILE > /dev/null, whole process" "$(wall cat_samples)" "$(cpu cat_samples)"
compare "varnel / cat" "$(wall samples)" "$(wall cat_samples)" "$(cpu samples)" "$(cpu cat_samples)" 3
samples_limit_kb=$(( (samples_size + 16 * 1024 * 1024) / 1024 ))
samples_peak=$(peak_kb samples)
printf '  %-40s %9s   limit %s KiB (file + 16 MiB) %s\n' "peak resident memory in KiB" "$samples_peak" \
  "$samples_limit_kb" "$(verdict "$(ratio "$samples_peak" "$samples_limit_kb")" 1)"
echo
echo "Small song, $(stat -c %s "$work/small.xm") bytes: start-up against a trivial program built alike"
figure "varnel, whole process" "$(wall small)" "$(cpu small)"
figure "trivial program, whole process" "$(wall trivial)" "$(cpu trivial)"
compare "varnel / trivial" "$(wall small)" "$(wall trivial)" "$(cpu small)" "$(cpu trivial)" 1.5
