#!/usr/bin/env bash
# Makes the files the stream packaging tests repackage, with Debian's
# ffmpeg, into the folder given (once per build tree): AAC in MP4 and
# x264 H.264 in MP4 (length-prefixed units), each a second or less; and
# one small file of each container that takes tags.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }
ff -f lavfi -i "sine=f=440:r=44100:d=1" -ac 2 -c:a aac -b:a 96k aac_lc.m4a
ff -f lavfi -i "testsrc=s=96x64:r=25:d=1" -c:v libx264 -preset veryfast -g 10 -bf 2 -pix_fmt yuv420p h264.mp4
# The containers the tag writers change: MP4 with the movie box first and
# last, Ogg with Vorbis, AVI, WAV and Matroska (by mkvmerge, with a font
# attachment beside nothing else).
ff -f lavfi -i "testsrc=s=64x48:r=10:d=1" -f lavfi -i "sine=d=1" -c:v mpeg4 -c:a aac -shortest tags_moov_last.mp4
ff -f lavfi -i "testsrc=s=64x48:r=10:d=1" -f lavfi -i "sine=d=1" -c:v mpeg4 -c:a aac -shortest -movflags +faststart tags_moov_first.mp4
ff -f lavfi -i "testsrc=s=64x48:r=10:d=1" -f lavfi -i "sine=d=1" -c:v libtheora -c:a libvorbis -shortest tags.ogv
ff -f lavfi -i "testsrc=s=64x48:r=10:d=1" -f lavfi -i "sine=d=1" -c:v mpeg4 -c:a mp3 -shortest tags.avi
ff -f lavfi -i "sine=d=1" -c:a pcm_s16le tags.wav
ff -f lavfi -i "testsrc=s=64x48:r=10:d=1" -f lavfi -i "sine=d=1" -c:v wmv2 -c:a wmav2 -shortest tags.wmv
ff -f lavfi -i "testsrc=s=64x48:r=10:d=1" -f lavfi -i "sine=d=1" -c:v mpeg4 -c:a aac -shortest tags_source.mp4
ff -f lavfi -i "color=c=red:s=32x32:d=1" -frames:v 1 cover.jpg
printf 'font bytes' > font.ttf
mkvmerge -q -o tags.mkv tags_source.mp4
mkvmerge -q -o tags_font.mkv --attachment-mime-type application/x-truetype-font --attach-file font.ttf tags_source.mp4
ff -i tags_source.mp4 -c:v libvpx -b:v 100k -c:a libvorbis tags.webm
touch .made
