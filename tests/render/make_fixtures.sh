#!/usr/bin/env bash
# Makes the render test files with Debian's ffmpeg: a 5.1 float stream and
# ffmpeg's own stereo downmix of it, the judge of the layout converter.
set -euo pipefail
out=$1
mkdir -p "$out"
ffmpeg -hide_banner -loglevel error -y -f lavfi \
  -i "aevalsrc=sin(440*2*PI*t)|0.5*sin(550*2*PI*t)|0.3*sin(660*2*PI*t)|0.1*sin(110*2*PI*t)|0.4*sin(770*2*PI*t)|0.2*sin(880*2*PI*t):s=48000:c=5.1:d=0.5" \
  -f f32le -c:a pcm_f32le "$out/surround51.f32"
ffmpeg -hide_banner -loglevel error -y -f f32le -ar 48000 -ch_layout 5.1 -i "$out/surround51.f32" \
  -ac 2 -f f32le -c:a pcm_f32le "$out/stereo-from-51.f32"
touch "$out/.made"
