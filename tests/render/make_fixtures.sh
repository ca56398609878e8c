#!/usr/bin/env bash
# Makes the render test files with Debian's ffmpeg: a 5.1 float stream and
# ffmpeg's own stereo downmix of it (the judge of the layout converter), and
# an FFV1 clip with ffmpeg's decoded frames and ffprobe's time stamps (the
# judges of a one-track sequence render).
set -euo pipefail
out=$1
mkdir -p "$out"
ffmpeg -hide_banner -loglevel error -y -f lavfi \
  -i "aevalsrc=sin(440*2*PI*t)|0.5*sin(550*2*PI*t)|0.3*sin(660*2*PI*t)|0.1*sin(110*2*PI*t)|0.4*sin(770*2*PI*t)|0.2*sin(880*2*PI*t):s=48000:c=5.1:d=0.5" \
  -f f32le -c:a pcm_f32le "$out/surround51.f32"
ffmpeg -hide_banner -loglevel error -y -f f32le -ar 48000 -ch_layout 5.1 -i "$out/surround51.f32" \
  -ac 2 -f f32le -c:a pcm_f32le "$out/stereo-from-51.f32"
# A lossless clip, its frames as ffmpeg decodes them, and ffprobe's stamps.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=25 -t 1 \
  -c:v ffv1 -pix_fmt yuv420p "$out/ffv1.mkv"
ffmpeg -hide_banner -loglevel error -y -i "$out/ffv1.mkv" -f rawvideo -pix_fmt yuv420p "$out/ffv1.yuv"
ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 "$out/ffv1.mkv" > "$out/ffv1.pts"
touch "$out/.made"
