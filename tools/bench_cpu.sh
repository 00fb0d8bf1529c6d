#!/usr/bin/env bash
# CPU used by the player program over a minute while a song plays, beside a
# bare Qt program running two one-second timers.
#
# The real program runs offscreen in a copy of the laid-out application
# folder (build/appdir) whose "./mplayer" is the stand-in player of the
# tests (it prints the start line, answers the length and plays for 70 s),
# so that only our own cost is counted. Offscreen there is no stylus: a
# small preloaded library highlights the first row and presses play once,
# a moment after start-up, and does nothing after that. Two runs of the
# program are measured at once: a song alone, and a song with a 200-line
# lyric file beside it (the lyric view redrawn every second).
#
# The figures come from utime + stime in /proc/<pid>/stat, read when the
# song has started and again 60 s later (and, finer, from the threads'
# /proc/<pid>/task/*/schedstat).
#
#   tools/bench_cpu.sh [seconds]              (default 60)
#   TUNEDECK_BUILD=build-x tools/bench_cpu.sh (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${TUNEDECK_BUILD:-$top/build}")
seconds=${1:-60}
say() { echo "bench_cpu: $*"; }

cmake --build "$build" --target appfolder prog_fakeplayer bench_twotimers -j"$(nproc)" >/dev/null
fakeplayer=$build/tests/prog_fakeplayer
twotimers=$build/bench/bench_twotimers
for f in "$build/appdir/tunedeck" "$fakeplayer" "$twotimers"; do
    [ -x "$f" ] || { say "missing $f"; exit 1; }
done

work=$(mktemp -d "$build/bench-cpu.XXXXXX")
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    for f in "$work"/*/player.pid; do
        if [ -s "$f" ]; then
            kill "$(cat "$f")" 2>/dev/null || true
        fi
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# --- the play button, pressed once from inside the program ---------------
cat > "$work/pressplay.cpp" <<'EOF'
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <QWidget>
#include <cstdio>

static void pressPlayOnce()
{
    // The players and tools the program starts are not given this library.
    qunsetenv("LD_PRELOAD");
    QTimer::singleShot(1500, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->inherits("MainWindow"))
                continue;
            for (QListWidget *list : w->findChildren<QListWidget *>()) {
                if (list->inherits("MyPlayList"))
                    list->setCurrentRow(0);
            }
            QMetaObject::invokeMethod(w, "sltbtn1");
            std::fprintf(stderr, "pressplay: play pressed\n");
            // Playing: the elapsed-seconds counter runs beside the engine's
            // watch.
            QTimer::singleShot(1000, w, [w] {
                int running = 0;
                for (QTimer *t : w->findChildren<QTimer *>())
                    running += t->isActive() && t->interval() == 1000;
                std::fprintf(stderr, "pressplay: %d one-second timers running\n", running);
            });
        }
    });
}
Q_COREAPP_STARTUP_FUNCTION(pressPlayOnce)
EOF
# shellcheck disable=SC2046
g++ -std=c++17 -O2 -shared -fPIC -o "$work/pressplay.so" "$work/pressplay.cpp" \
    $(pkg-config --cflags --libs Qt6Widgets)

# --- two application folders ------------------------------------------------
lyrics() {
    local i
    for i in $(seq 0 199); do
        printf '[%02d:%02d.00]line %d of the song, long enough to be drawn\n' \
            $((i / 60)) $((i % 60)) $((i + 1))
    done
}
make_folder() { # name with-lyrics
    local dir=$work/$1
    cp -a "$build/appdir" "$dir"
    rm -f "$dir/mplayer"
    ln -s "$fakeplayer" "$dir/mplayer"
    mkdir -p "$dir/media"
    printf 'not decoded by the stand-in\n' > "$dir/media/song.mp3"
    if [ "$2" = yes ]; then
        lyrics > "$dir/media/song.lrc"
    fi
    # The folder's own settings, with the music folder and lyrics on; the
    # back light is left alone.
    printf 'Light = 1\nPATH = media\nshowlrc = 1\n' >> "$dir/tunedeck.conf"
}
make_folder song no
make_folder lyrics yes

ticks() { # pid: utime + stime in clock ticks
    local stat
    stat=$(cat "/proc/$1/stat")
    # Fields after the name in brackets: state is the 1st, utime the 12th.
    stat=${stat##*) }
    read -r -a f <<<"$stat"
    echo $((f[11] + f[12]))
}

nanos() { # pid: time on the CPU in ns, all threads (finer than the ticks)
    local sum=0 t rest
    for f in /proc/"$1"/task/*/schedstat; do
        read -r t rest <"$f" || continue
        sum=$((sum + t))
    done
    echo "$sum"
}

start_program() { # name; sets started
    local dir=$work/$1
    (
        cd "$dir"
        export QT_QPA_PLATFORM=offscreen LD_PRELOAD="$work/pressplay.so"
        export FAKEPLAYER_SECONDS=$((seconds + 10)) FAKEPLAYER_RECORD="$dir/player"
        exec ./tunedeck >"$dir/out.txt" 2>&1
    ) &
    started=$!
    pids+=("$started")
}

start_program song
song_pid=$started
start_program lyrics
lyrics_pid=$started
QT_QPA_PLATFORM=offscreen "$twotimers" >"$work/twotimers.txt" 2>&1 &
pids+=($!)
floor_pid=$!

# The song has started once the stand-in was asked for the length.
for _ in $(seq 1 150); do
    if grep -qs get_time_length "$work/song/player.stdin" \
        && grep -qs get_time_length "$work/lyrics/player.stdin"; then
        break
    fi
    sleep 0.1
done
for name in song lyrics; do
    grep -qs get_time_length "$work/$name/player.stdin" || {
        say "the song did not start in the '$name' folder:"
        cat "$work/$name/out.txt"
        exit 1
    }
done
sleep 1   # past the first tick of the counter
for name in song lyrics; do
    grep -qs "pressplay: 2 one-second timers running" "$work/$name/out.txt" || {
        say "the counter does not run in the '$name' folder:"
        cat "$work/$name/out.txt"
        exit 1
    }
done

hz=$(getconf CLK_TCK)
declare -A before before_ns
for p in "$song_pid" "$lyrics_pid" "$floor_pid"; do
    before[$p]=$(ticks "$p")
    before_ns[$p]=$(nanos "$p")
done
say "measuring for $seconds s ..."
sleep "$seconds"
for name in song lyrics; do
    kill -0 "$(cat "$work/$name/player.pid")" 2>/dev/null || {
        say "the stand-in player of '$name' ended before the minute was over"
        exit 1
    }
done

report() { # label pid
    local used=$(($(ticks "$2") - before[$2]))
    local ns=$(($(nanos "$2") - before_ns[$2]))
    awk -v t="$used" -v hz="$hz" -v s="$seconds" -v l="$1" -v ns="$ns" \
        'BEGIN { printf "%-40s %6.2f s  %6.3f %%   (schedstat %7.3f s  %6.3f %%)\n",
                        l, t / hz, 100 * t / hz / s, ns / 1e9, 100 * ns / 1e9 / s }'
}
echo
printf '%-40s %8s  %8s\n' "" "CPU" "of one core"
report "tunedeck, a song playing" "$song_pid"
report "tunedeck, a song with its lyric view" "$lyrics_pid"
report "bare Qt program, two one-second timers" "$floor_pid"
echo "(over $seconds s, $hz clock ticks a second)"

# The verdict, from the finer figure: under 1 % of one core each.
missed=0
verdict() { # label pid
    local ns=$(($(nanos "$2") - before_ns[$2]))
    awk -v ns="$ns" -v s="$seconds" -v l="$1" 'BEGIN {
        p = 100 * ns / 1e9 / s
        printf "%s: %.3f %% of one core (limit <= 1 %%) %s\n", l, p, p <= 1 ? "PASS" : "FAIL"
        exit p <= 1 ? 0 : 1 }' || missed=1
}
verdict "CPU, a song playing" "$song_pid"
verdict "CPU, a song with its lyric view" "$lyrics_pid"
exit "$missed"
