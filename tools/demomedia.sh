#!/usr/bin/env bash
# Makes the demo media folder given as the only argument: three short songs
# in MP3, OGG and WAV (the MP3 with a GBK-encoded LRC lyric file beside it)
# and a short AVI test pattern. Files already there are kept.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: demomedia.sh FOLDER" >&2; exit 2; }
media=$1
mkdir -p "$media"
ff=(ffmpeg -nostdin -hide_banner -loglevel error -y)
# A short arpeggio: each note fades out before the next one starts.
notes='if(lt(mod(t,2),0.5),262,if(lt(mod(t,2),1),330,if(lt(mod(t,2),1.5),392,523)))'
tone="0.35*sin(2*PI*${notes}*t)*pow(1-2*mod(t,0.5),2)"
if [ ! -s "$media/01-sunrise.mp3" ]; then
    "${ff[@]}" -f lavfi -i "aevalsrc=exprs='${tone}':s=44100:d=24" -c:a libmp3lame -b:a 96k \
        -metadata title="Sunrise" -metadata artist="tunedeck demo" "$media/01-sunrise.mp3"
fi
if [ ! -s "$media/02-drift.ogg" ]; then
    "${ff[@]}" -f lavfi -i "anoisesrc=color=pink:amplitude=0.25:d=15" -af "lowpass=f=900" \
        -c:a libvorbis -q:a 2 -metadata title="Drift" "$media/02-drift.ogg"
fi
if [ ! -s "$media/03-chord.wav" ]; then
    "${ff[@]}" -f lavfi \
        -i "aevalsrc=exprs='0.15*(sin(2*PI*220*t)+sin(2*PI*277*t)+sin(2*PI*330*t))*exp(-0.25*t)':s=22050:d=10" \
        -c:a pcm_s16le "$media/03-chord.wav"
fi
if [ ! -s "$media/04-test-pattern.avi" ]; then
    "${ff[@]}" -f lavfi -i "testsrc2=size=320x240:rate=15:duration=12" \
        -f lavfi -i "sine=frequency=660:duration=12" \
        -c:v mpeg4 -q:v 5 -c:a libmp3lame -b:a 64k -shortest "$media/04-test-pattern.avi"
fi
# Lyrics beside the first song, GBK-encoded as the phone's files are.
if [ ! -s "$media/01-sunrise.lrc" ]; then
    iconv -f UTF-8 -t GBK > "$media/01-sunrise.lrc" <<'LRC'
[ti:Sunrise]
[ar:tunedeck demo]
[al:Demo]
[00:00.50]Sunrise — 日出
[00:03.00]清晨的第一缕阳光
[00:06.00]The second line rises slowly
[00:09.00]歌词与音乐同步滚动
[00:12.00]A rather long line that the lyric display has to split in two to fit
[00:15.50]远方的山，近处的海
[00:19.00]谢谢收听
[00:22.00](end)
LRC
fi
