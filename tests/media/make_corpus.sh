#!/usr/bin/env bash
# Makes the media corpus the fidelity test reads, with Debian's ffmpeg, into
# the folder given (once per build tree): one short file (2 s of 160x120 at
# 25 frames a second, a 440 Hz tone at 48 kHz) of each kind the program
# opens, each made into a private folder renamed into place when whole.
set -euo pipefail
out=$1
work="$out.tmp$$"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
ff() { ffmpeg -nostdin -v error -y "$@"; }
v=(-f lavfi -i "testsrc=s=160x120:r=25:d=2")
a=(-f lavfi -i "sine=f=440:r=48000:d=2")
h264=(-c:v libx264 -preset veryfast -g 12 -bf 2 -pix_fmt yuv420p)

ff "${v[@]}" "${a[@]}" "${h264[@]}" -c:a aac -b:a 64k h264_aac.mp4
ff "${v[@]}" "${a[@]}" "${h264[@]}" -c:a aac -b:a 64k h264_aac.mov
ff "${v[@]}" "${a[@]}" -c:v libx265 -x265-params log-level=none:keyint=12:bframes=2 -pix_fmt yuv420p \
  -c:a aac -b:a 64k hevc_aac.mp4
ff "${v[@]}" "${a[@]}" "${h264[@]}" -c:a aac -b:a 64k -f mpegts h264_aac.ts
ff "${v[@]}" "${a[@]}" -c:v mpeg2video -g 12 -bf 2 -c:a mp2 -b:a 128k -f mpeg mpeg2_mp2.mpg
ff "${v[@]}" "${a[@]}" -target pal-dvd -s 160x120 -g 12 dvd_ac3.vob
ff "${v[@]}" "${a[@]}" -c:v mpeg4 -g 12 -c:a libmp3lame -b:a 64k mpeg4_mp3.avi
ff "${v[@]}" "${a[@]}" -c:v prores_ks -c:a pcm_s16le prores_pcm.mov
ff "${v[@]}" -c:v mjpeg -pix_fmt yuvj420p mjpeg.mov
ff "${v[@]}" "${a[@]}" -c:v libvpx -deadline realtime -cpu-used 8 -g 12 -c:a libvorbis vp8_vorbis.webm
ff "${v[@]}" "${a[@]}" -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -g 12 -c:a libopus vp9_opus.webm
ff "${v[@]}" -c:v libaom-av1 -cpu-used 8 -g 12 av1.mkv
ff "${v[@]}" "${a[@]}" -c:v ffv1 -c:a flac ffv1_flac.mkv
ff -f lavfi -i "testsrc=s=160x120:r=10:d=2" animated.gif
ff "${v[@]}" -frames:v 1 still.png
ff "${v[@]}" -frames:v 1 still.jpg
ff "${v[@]}" -frames:v 1 still.bmp
ff "${a[@]}" tone.flac
ff "${a[@]}" -c:a libmp3lame -b:a 64k tone.mp3
ff "${a[@]}" -c:a pcm_s16le tone_s16.wav
ff "${a[@]}" -c:a pcm_f32le tone_f32.wav
# ffmpeg's float decode of every file's sound.
for f in *; do
  if [ -n "$(ffprobe -v error -select_streams a -show_entries stream=index -of csv=p=0 "$f")" ]; then
    ff -i "$f" -map 0:a:0 -f f32le "$f.f32"
  fi
done
touch .made
cd ..
rm -rf "$out"
mv -T "$work" "$out"
