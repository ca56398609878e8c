#!/usr/bin/env bash
# Makes the files the stream packaging tests repackage, with Debian's
# ffmpeg, into the folder given (once per build tree): AAC in MP4 and
# x264 H.264 in MP4 (length-prefixed units), each a second or less.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }
ff -f lavfi -i "sine=f=440:r=44100:d=1" -ac 2 -c:a aac -b:a 96k aac_lc.m4a
ff -f lavfi -i "testsrc=s=96x64:r=25:d=1" -c:v libx264 -preset veryfast -g 10 -bf 2 -pix_fmt yuv420p h264.mp4
touch .made
