#!/usr/bin/env bash
# Builds and runs one libFuzzer target of ours.
#
#   tools/fuzz.sh NAME [SECONDS]        (SECONDS defaults to 300)
#
# Convention for fuzz targets:
#   - The target is fuzz/fuzz_NAME.cpp and defines
#       extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
#   - Near its top, one line names the project sources it needs, relative to
#     the repository root:
#       // sources: settings/configformat.cpp lyrics/chistring.cpp
#     Headers are included by folder path ("settings/config.h"), as
#     everywhere in the project.
#   - Sources should need no moc. Where one does, the script runs moc: on
#     the header beside a listed source when it holds Q_OBJECT (the output is
#     compiled in), and on the source itself when it holds Q_OBJECT (it must
#     then #include "NAME.moc", which lands in the build folder).
#   - Optional: a line naming further libraries by their pkg-config names:
#       // libraries: uchardet
#   - Optional: fuzz/NAME.dict (a libFuzzer dictionary) and fuzz/seeds_NAME/
#     (starting inputs, copied into the corpus).
#
# Everything is built with clang++ -std=c++17 and -fsanitize=fuzzer,address,
# undefined against Qt 6 (Core, Gui, Widgets, Core5Compat) under
# build-fuzz/NAME/, which also holds the corpus (build-fuzz/NAME/corpus), the
# log (build-fuzz/NAME/fuzz.log) and any crashing input (crash-*, timeout-*).
# Not part of the CI run.
set -euo pipefail

name=${1:?usage: tools/fuzz.sh NAME [SECONDS]}
seconds=${2:-300}
top=$(cd "$(dirname "$0")/.." && pwd)
src=$top/fuzz/fuzz_$name.cpp
out=$top/build-fuzz/$name
[ -f "$src" ] || { echo "no such fuzz target: $src" >&2; exit 2; }

# The compiler and its fuzzing runtime.
need=()
command -v clang++ >/dev/null || need+=(clang)
clang_rt=$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null || true)
if [ ! -f "$clang_rt" ] && ! dpkg -s libclang-rt-14-dev >/dev/null 2>&1; then
    need+=(libclang-rt-14-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        apt-get install -y --no-install-recommends "${need[@]}" \
            || { apt-get update && apt-get install -y --no-install-recommends "${need[@]}"; }
    else
        echo "missing: ${need[*]}; run: sudo apt-get install -y ${need[*]}" >&2
        exit 1
    fi
fi

qt_modules="Qt6Core Qt6Gui Qt6Widgets Qt6Core5Compat"
qt_cflags=$(pkg-config --cflags $qt_modules)
qt_libs=$(pkg-config --libs $qt_modules)
moc=$(pkg-config --variable=libexecdir Qt6Core 2>/dev/null)/moc
[ -x "$moc" ] || moc=/usr/lib/qt6/libexec/moc

mkdir -p "$out/corpus"
libraries=$(sed -n 's|^// libraries:||p' "$src" | head -n1)
if [ -n "$libraries" ]; then
    # shellcheck disable=SC2086
    qt_cflags="$qt_cflags $(pkg-config --cflags $libraries)"
    # shellcheck disable=SC2086
    qt_libs="$qt_libs $(pkg-config --libs $libraries)"
fi
sources=$(sed -n 's|^// sources:||p' "$src" | head -n1)
files=("$src")
for s in $sources; do
    path=$top/$s
    [ -f "$path" ] || { echo "listed source missing: $s" >&2; exit 2; }
    files+=("$path")
    header=${path%.cpp}.h
    base=$(basename "${path%.cpp}")
    if [ -f "$header" ] && grep -q Q_OBJECT "$header"; then
        "$moc" -I"$top" "$header" -o "$out/moc_$base.cpp"
        files+=("$out/moc_$base.cpp")
    fi
    if grep -q Q_OBJECT "$path"; then
        "$moc" -I"$top" "$path" -o "$out/$base.moc"
    fi
done

echo "building $out/fuzz_$name"
# shellcheck disable=SC2086
clang++ -std=c++17 -g -O1 -fPIC -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$top" -I"$out" $qt_cflags "${files[@]}" $qt_libs -o "$out/fuzz_$name"

[ -d "$top/fuzz/seeds_$name" ] && cp -n "$top/fuzz/seeds_$name"/* "$out/corpus/" 2>/dev/null || true
dict=()
[ -f "$top/fuzz/$name.dict" ] && dict=(-dict="$top/fuzz/$name.dict")

echo "running for $seconds s (log: $out/fuzz.log)"
cd "$out"
status=0
QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=print_stacktrace=1 \
    ./"fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "${dict[@]}" corpus >fuzz.log 2>&1 || status=$?
grep -E "^stat::|Done [0-9]+ runs|ERROR|SUMMARY|crash-|timeout-" fuzz.log || true
if [ $status -eq 0 ]; then
    echo "fuzz_$name: no crash, no hang"
else
    echo "fuzz_$name: FAILED (status $status), see $out/fuzz.log" >&2
fi
exit $status
