#!/usr/bin/env bash
# Remakes docs/screenshots/*.png: the player on a virtual 240 x 320 screen in
# its three modes (full screen, windowed, mini), with the demo media of
# tools/run.sh. Needs Xvfb, xdotool and imagemagick, which tools/setup.sh
# installs; run tools/run.sh (or tools/setup.sh) once first.
#
# The pictures show a fresh installation, nothing of this machine: the
# folder is installed anew into a scratch folder, with the demo media in its
# "Music" folder and "PATH" naming just that.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TUNEDECK_BUILD:-$top/build}
out=$top/docs/screenshots
mkdir -p "$out"
scratch=$(mktemp -d)
appdir=$scratch/tunedeck
# The menu entry of this installation stays in the scratch folder too.
XDG_DATA_HOME=$scratch/share cmake --install "$build" --prefix "$appdir" >/dev/null
if [ -d "$build/appdir/Music" ]; then
    cp -a "$build/appdir/Music" "$appdir/Music"
fi
"$top/tools/demomedia.sh" "$appdir/Music"
printf 'PATH = Music\nshowlrc = 1\n' > "$scratch/options"
awk -v extra="$scratch/options" '
    { print }
    /^\[OPTION\]/ { while ((getline line < extra) > 0) print line }' \
    "$appdir/tunedeck.conf" > "$appdir/tunedeck.conf.new"
mv "$appdir/tunedeck.conf.new" "$appdir/tunedeck.conf"

n=1
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 240x320x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
player=""
cleanup() {
    if [ -n "$player" ]; then
        pkill -TERM -P "$player" 2>/dev/null || true
        kill "$player" 2>/dev/null || true
    fi
    kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
export DISPLAY=":$n" QT_QPA_PLATFORM=xcb
# Songs play silently, so that they keep playing without a sound device.
export MPLAYER_HOME=$build/mplayer-silent
mkdir -p "$MPLAYER_HOME"
echo "ao=null" > "$MPLAYER_HOME/config"
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

shot() { # name
    sleep 1.5
    import -window root "$out/$1.png"
    echo "docs/screenshots/$1.png"
}
tap() { xdotool mousemove "$1" "$2" mousedown 1 sleep 0.1 mouseup 1; }

cd "$appdir"
./tunedeck >/dev/null 2>&1 &
player=$!
sleep 3
shot fullscreen
# Start the first song (it has lyrics) and let the time run a little.
tap 60 156   # first row of the play list
tap 62 295   # play
sleep 7
shot playing
tap 190 10   # zoom area: windowed mode
shot windowed
tap 160 56   # mini switch (the top bar is 46 pixels lower now)
shot mini
# Back to full screen; the settings page from the menu ("Option"), closed
# again with its right soft key; the window is windowed after it.
tap 190 56
tap 20 10
sleep 0.5
tap 60 98
shot settings
tap 220 305
sleep 0.5
# Full screen again, then the video, the last row (Enter switches to the
# highlighted row).
tap 190 56
tap 60 204
xdotool key Return
sleep 4
shot video
