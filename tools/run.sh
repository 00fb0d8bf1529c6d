#!/usr/bin/env bash
# Installs what is missing, builds, lays out the application folder
# (build/appdir), makes a demo media folder and starts the player on it on a
# 240 x 320 screen:
#   - a nested Xephyr window when a desktop display is there;
#   - otherwise linuxfb when /dev/fb0 exists;
#   - otherwise a virtual X server (Xvfb) with a VNC server on 127.0.0.1.
# Safe to run again: nothing made before is made twice, settings are kept.
#
#   tools/run.sh                      start and wait until the player quits
#   tools/run.sh --screenshot F.png   start, wait, save the screen, stop
#   TUNEDECK_SCREEN=xephyr|xvfb|linuxfb tools/run.sh   choose the screen
#   TUNEDECK_NO_SETUP=1 tools/run.sh  run what is built, install nothing
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TUNEDECK_BUILD:-$top/build}
appdir=$build/appdir
media=${TUNEDECK_MEDIA:-$appdir/Music}
shot=""
shot_delay=${TUNEDECK_SHOT_DELAY:-4}

while [ $# -gt 0 ]; do
    case "$1" in
        --screenshot) shot=$(realpath -m "$2"); shift 2 ;;
        -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

say() { echo "run.sh: $*"; }

# --- install and build --------------------------------------------------
# tools/setup.sh installs every package the demo needs, the screenshot's
# imagemagick among them.
if [ -z "${TUNEDECK_NO_SETUP:-}" ]; then
    TUNEDECK_BUILD=$build "$top/tools/setup.sh"
fi
if [ -n "$shot" ] && ! command -v import >/dev/null; then
    say "screenshots need imagemagick, which TUNEDECK_NO_SETUP=1 left out"
    exit 1
fi
[ -x "$appdir/tunedeck" ] || { say "the build did not lay out $appdir"; exit 1; }

# --- demo media -----------------------------------------------------------
# Inside the application folder, where a user keeps music beside the
# player: the settings then name it "Music", not a path of this machine.
"$top/tools/demomedia.sh" "$media"
say "demo media in $media"

# --- settings: point the play list at the demo folder ---------------------
# Only keys that are missing are added; what the user set stays.
conf=$appdir/tunedeck.conf
add_option() { # key value
    local key=$1 value=$2
    if [ ! -s "$conf" ] || [ "$(head -c1 "$conf")" != "[" ]; then
        printf '[OPTION]\n%s = %s\n' "$key" "$value" > "$conf"
        return
    fi
    if awk -v k="$key" '
        /^[ \t]*\[/ { g = $0; sub(/^[ \t]*\[/, "", g); sub(/\][ \t]*$/, "", g); next }
        g == "OPTION" { line = $0; sub(/^[ \t]*/, "", line); split(line, kv, "=");
                        gsub(/[ \t]+$/, "", kv[1]); if (kv[1] == k) found = 1 }
        END { exit found ? 0 : 1 }' "$conf"; then
        return
    fi
    if grep -q '^[[:space:]]*\[OPTION\][[:space:]]*$' "$conf"; then
        # Inside the existing group: a second [OPTION] header would discard
        # the entries of the first.
        awk -v entry="$key = $value" '
            { print }
            !done && /^[ \t]*\[OPTION\][ \t]*$/ { print entry; done = 1 }' "$conf" > "$conf.new"
        mv "$conf.new" "$conf"
    else
        printf '[OPTION]\n%s = %s\n' "$key" "$value" >> "$conf"
    fi
}
if [ "$media" = "$appdir/Music" ]; then
    add_option PATH Music   # the play list resolves it against its folder
else
    add_option PATH "$media"
fi
add_option showlrc 1
say "settings in $conf"

# --- sound ------------------------------------------------------------------
# Without any sound device the media player gives up on every song at once,
# so the demo would only skip from row to row: let it play silently instead.
if [ ! -e /dev/dsp ] && ! compgen -G "/dev/snd/pcm*" >/dev/null; then
    export MPLAYER_HOME=$build/mplayer-silent
    mkdir -p "$MPLAYER_HOME"
    echo "ao=null" > "$MPLAYER_HOME/config"
    say "no sound device here: songs play silently"
fi

# --- screen -----------------------------------------------------------------
pids=()
cleanup() {
    local p
    # The player's own children (the media player) go first: they would
    # outlive it.
    [ -n "${player:-}" ] && pkill -TERM -P "$player" 2>/dev/null || true
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    for p in "${pids[@]}"; do
        wait "$p" 2>/dev/null || true
    done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_display() {
    local n=${1:-1}
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do
        n=$((n + 1))
    done
    echo "$n"
}

wait_for_x() { # display
    local i
    for i in $(seq 1 100); do
        xdpyinfo -display "$1" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    say "the X server on $1 did not come up"
    return 1
}

port_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

screen=${TUNEDECK_SCREEN:-}
if [ -z "$screen" ]; then
    if [ -n "${DISPLAY:-}" ]; then
        screen=xephyr
    elif [ -n "${WAYLAND_DISPLAY:-}" ]; then
        screen=wayland
    elif [ -e /dev/fb0 ]; then
        screen=linuxfb
    else
        screen=xvfb
    fi
fi

export QT_QPA_PLATFORM
case "$screen" in
    xephyr)
        n=$(free_display 2)
        Xephyr ":$n" -screen 240x320x24 -title "tunedeck 240x320" -no-host-grab -nolisten tcp \
            >/dev/null 2>&1 &
        pids+=($!)
        wait_for_x ":$n"
        export DISPLAY=":$n"
        QT_QPA_PLATFORM=xcb
        say "the player runs in the Xephyr window (display :$n)"
        ;;
    wayland)
        # No X server to nest into: the player opens its own 240 x 320 window.
        QT_QPA_PLATFORM=wayland
        ;;
    linuxfb)
        QT_QPA_PLATFORM="linuxfb:fb=/dev/fb0:size=240x320"
        say "the player draws on /dev/fb0"
        ;;
    xvfb)
        n=$(free_display 1)
        Xvfb ":$n" -screen 0 240x320x24 -nolisten tcp >/dev/null 2>&1 &
        pids+=($!)
        wait_for_x ":$n"
        export DISPLAY=":$n"
        QT_QPA_PLATFORM=xcb
        port=$((5900 + n))
        while ! port_free "$port"; do port=$((port + 1)); done
        x11vnc -display ":$n" -rfbport "$port" -localhost -listen 127.0.0.1 -forever -shared \
            -nopw -quiet -noxdamage >/dev/null 2>&1 &
        pids+=($!)
        say "virtual screen :$n (240 x 320). Connect with:"
        echo "    vncviewer 127.0.0.1::$port"
        say "(from another machine: ssh -L $port:127.0.0.1:$port <this host>, then the same line)"
        ;;
    *)
        say "unknown TUNEDECK_SCREEN '$screen' (xephyr, xvfb, linuxfb, wayland)"
        exit 2
        ;;
esac

# --- the player -------------------------------------------------------------
cd "$appdir"
if [ -z "$shot" ]; then
    say "starting $appdir/tunedeck"
    ./tunedeck && rc=0 || rc=$?
    exit "$rc"
fi

./tunedeck >/dev/null 2>&1 &
player=$!
pids+=("$player")
sleep "$shot_delay"
if ! kill -0 "$player" 2>/dev/null; then
    say "the player ended early"
    exit 1
fi
case "$screen" in
    xephyr|xvfb) import -display "$DISPLAY" -window root "$shot" ;;
    *) say "screenshots need an X screen"; exit 1 ;;
esac
say "screenshot in $shot"
