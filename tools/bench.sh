#!/usr/bin/env bash
# Builds and runs every benchmark (offscreen), one after another, and says
# which of them failed. A benchmark fails when it exits non-zero (a figure
# past its limit, or a run that broke) or prints no verdict at all.
#
#   tools/bench.sh [NAME ...]          (default: all; NAME as bench_touch, bench_cpu)
#   TUNEDECK_BUILD=build-x tools/bench.sh
#   BENCH_CPU_SECONDS=20 tools/bench.sh bench_cpu     (default 60)
#
# Each one's output is shown and kept in BUILD/bench-logs/NAME.txt.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${TUNEDECK_BUILD:-$top/build}")
export QT_QPA_PLATFORM=offscreen

cmake --build "$build" -j"$(nproc)" >/dev/null || { echo "bench: the build failed"; exit 1; }

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for exe in "$build"/bench/bench_*; do
        [ -f "$exe" ] && [ -x "$exe" ] || continue
        name=$(basename "$exe")
        # The bare two-timer program is bench_cpu's floor, not a benchmark.
        [ "$name" = bench_twotimers ] || names+=("$name")
    done
    names+=(bench_cpu)
fi

logs=$build/bench-logs
mkdir -p "$logs"
failed=()
for name in "${names[@]}"; do
    echo "=== $name"
    if [ "$name" = bench_cpu ]; then
        cmd=("$top/tools/bench_cpu.sh" "${BENCH_CPU_SECONDS:-60}")
    else
        cmd=("$build/bench/$name")
    fi
    timeout 900 "${cmd[@]}" 2>&1 | tee "$logs/$name.txt"
    rc=${PIPESTATUS[0]}
    if [ "$rc" -ne 0 ]; then
        failed+=("$name (exit $rc)")
    elif ! grep -Eq ' (PASS|FAIL)$' "$logs/$name.txt"; then
        failed+=("$name (no verdict)")
    fi
done

echo
echo "=== ${#names[@]} benchmarks run, ${#failed[@]} failed"
for f in "${failed[@]}"; do
    echo "FAIL $f"
done
[ ${#failed[@]} -eq 0 ]
