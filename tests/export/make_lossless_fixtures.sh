#!/usr/bin/env bash
# Makes the camera-like sources the lossless export copies from, with
# Debian's ffmpeg, into the folder given (once per build tree): six seconds
# of H.264 with a key frame every second, in MP4 (avcC, length-prefixed
# units) and in AVI (start codes), and the same picture rotated by 90
# degrees in MP4.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }
x264="-c:v libx264 -preset veryfast -g 25 -keyint_min 25 -sc_threshold 0 -bf 0 -pix_fmt yuv420p"
ff -f lavfi -i "testsrc2=s=320x240:r=25:d=6" $x264 lossless_h264.mp4
ff -f lavfi -i "testsrc2=s=320x240:r=25:d=6" $x264 lossless_h264.avi
ff -i lossless_h264.mp4 -c copy -metadata:s:v:0 rotate=90 lossless_rotated.mp4
touch .made
