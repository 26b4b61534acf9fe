#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, several at once.
#   tools/run-fuzz.sh BUILD_DIR SECONDS JOBS
# Each target starts from a copy of its seeds in fuzz/corpus/<name>/ (the repo's
# seeds stay as they are); a crash, leak, sanitizer report or a single input
# running longer than 20 s fails the run, and the input is kept in
# BUILD_DIR/fuzz-artifacts/<name>/. Time alone never fails it.
set -uo pipefail
build=${1:?build dir}
seconds=${2:-60}
jobs=${3:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$build/fuzz-work
rm -rf "$work"
mkdir -p "$work" "$build/fuzz-artifacts"
targets=()
for t in "$build"/fuzz/fuzz_*; do
  [ -x "$t" ] && targets+=("$t")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzz: no fuzz targets in $build/fuzz" >&2
  exit 1
fi
run_one() {
  local bin=$1 name corpus art
  name=$(basename "$bin"); name=${name#fuzz_}
  corpus=$work/corpus-$name
  art=$build/fuzz-artifacts/$name/
  mkdir -p "$corpus" "$art"
  cp "$root/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$art" "$corpus" >"$work/$name.log" 2>&1; then
    echo "fuzz $name: clean ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz $name: FAILED, see $work/$name.log and $art"
    tail -n 40 "$work/$name.log"
    return 1
  fi
}
export -f run_one
export build work root seconds
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
