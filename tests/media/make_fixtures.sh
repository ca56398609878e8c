#!/usr/bin/env bash
# Makes the media files the demultiplexer tests read, with Debian's ffmpeg,
# into the folder given (once per build tree). Each is a second or less of
# small frames, so that making and reading them takes moments.
set -euo pipefail
out=$1
amrnb_fixture=${2:-}
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }
video() { echo "testsrc=s=$1:r=$2:d=$3"; }
tone() { echo "sine=f=440:r=$1:d=$2"; }

# ISO media: H.264 with B-frames and AAC (both with edit lists), the other
# video codecs, QuickTime PCM in both byte orders, MPEG audio, AC-3.
ff -f lavfi -i "$(video 64x48 25 1)" -f lavfi -i "$(tone 48000 1)" \
  -c:v libx264 -preset veryfast -g 12 -bf 2 -pix_fmt yuv420p -c:a aac -b:a 64k h264_aac.mp4
ff -f lavfi -i "$(video 64x48 25 1)" -c:v libx264 -preset veryfast -g 12 -bf 2 -pix_fmt yuv420p \
  -movflags +faststart h264_faststart.mp4
ff -f lavfi -i "$(video 64x64 25 0.6)" -c:v libx265 -x265-params log-level=none:keyint=10 -pix_fmt yuv420p hevc.mp4
ff -f lavfi -i "$(video 64x64 25 0.6)" -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -g 10 vp9.mp4
ff -f lavfi -i "$(video 64x64 25 0.3)" -c:v libaom-av1 -cpu-used 8 -g 4 av1.mp4
ff -f lavfi -i "$(video 64x48 25 0.3)" -c:v prores_ks prores.mov
ff -f lavfi -i "$(video 64x48 25 0.3)" -c:v mjpeg mjpeg.mov
for codec in pcm_s16be pcm_s16le pcm_s24be pcm_s24le pcm_s32be pcm_f32be pcm_f32le pcm_f64be pcm_u8 pcm_alaw; do
  ff -f lavfi -i "$(tone 8000 0.3)" -ac 2 -c:a $codec $codec.mov
done
ff -f lavfi -i "$(tone 16000 0.3)" -c:a mp2 mp2.mp4
ff -f lavfi -i "$(tone 16000 0.3)" -c:a libmp3lame mp3.mp4
ff -f lavfi -i "$(video 64x48 25 0.3)" -f lavfi -i "$(tone 48000 0.3)" -c:v libx264 -preset veryfast -c:a ac3 ac3.mp4
ff -f lavfi -i "$(video 64x48 25 1)" -c:v libx264 -preset veryfast -g 5 -pix_fmt yuv420p \
  -f mp4 -movflags +frag_keyframe+empty_moov fragmented.mp4

# Program streams: DVD (MPEG-2, AC-3), MPEG-1 system (MPEG-1 video, MP2),
# H.264 at 30000/1001 and 60000/1001 (frames large enough to start in
# packs of their own), and DVD LPCM.
ff -f lavfi -i "testsrc=r=25:d=0.5" -f lavfi -i "$(tone 48000 0.5)" -target pal-dvd dvd.vob
ff -f lavfi -i "$(video 64x48 25 0.5)" -f lavfi -i "$(tone 44100 0.5)" -g 5 -f mpeg mpeg1.mpg
ff -f lavfi -i "$(video 176x144 30000/1001 0.5)" -c:v libx264 -preset veryfast -qp 4 -f mpeg h264.mpg
ff -f lavfi -i "$(video 176x144 60000/1001 0.3)" -c:v libx264 -preset veryfast -qp 4 -bf 0 -f mpeg h264_60.mpg
ff -f lavfi -i "$(tone 48000 0.3)" -c:a pcm_s16be -f vob lpcm.vob
# Animated and still images for the content probes.
ff -f lavfi -i "$(video 16x16 5 0.6)" -c:v libwebp_anim -loop 0 animated.webp
ff -f lavfi -i "$(video 16x16 5 0.2)" -frames:v 1 -c:v libwebp still.webp
ff -f lavfi -i "$(video 16x16 5 0.6)" animated.gif
# AVI: MPEG-4 part 2 video with PCM audio, for the header probes.
ff -f lavfi -i "$(video 64x48 25 0.3)" -f lavfi -i "$(tone 8000 0.3)" -c:v mpeg4 -c:a pcm_s16le mpeg4_pcm.avi
# Audio for the decoder programs, with the PCM libavcodec decodes from each
# (16-bit stereo, as the programs answer): AAC at 48 kHz in stereo and at
# 22050 Hz in mono (answered at 44100 Hz), raw AC-3 in stereo, and AMR-NB made
# by the opencore encoder (answered in mono at 8000 Hz).
ff -f lavfi -i "sine=f=440:r=48000:d=0.5" -f lavfi -i "sine=f=660:r=48000:d=0.5" \
  -filter_complex amerge -c:a aac -b:a 96k aac_stereo.mp4
ff -f lavfi -i "$(tone 22050 0.5)" -c:a aac -b:a 32k aac_mono_22050.mp4
ff -f lavfi -i "sine=f=440:r=48000:d=0.5" -f lavfi -i "sine=f=660:r=48000:d=0.5" \
  -filter_complex amerge -c:a ac3 -b:a 128k -f ac3 ac3_stereo.ac3
ff -i aac_stereo.mp4 -f s16le -ac 2 aac_stereo.s16
ff -i aac_mono_22050.mp4 -f s16le -ac 2 -ar 44100 aac_mono_22050.s16
ff -i ac3_stereo.ac3 -f s16le -ac 2 ac3_stereo.s16
# Float PCM of libavcodec's decode, for the platform role's audio decoder.
ff -i aac_stereo.mp4 -f f32le aac_stereo.f32
ff -i mp3.mp4 -f f32le mp3.f32
if [ -n "$amrnb_fixture" ]; then
  ff -f lavfi -i "$(tone 8000 0.5)" -f s16le -ac 1 amr_source.s16
  "$amrnb_fixture" amr_source.s16 speech.amr
  ff -i speech.amr -f s16le -ac 1 speech_amr.s16
fi
# Video for the platform decoder role: MPEG-4 part 2 and 4:2:0 VP9 in MP4,
# H.264 whose pictures fill the decoder's blocks, and MPEG-2 in a program
# stream, beside the files above, each with the frame checksums of
# libavcodec's own decode.
ff -f lavfi -i "$(video 64x48 25 0.6)" -c:v mpeg4 -bf 1 -g 6 mpeg4.mp4
ff -f lavfi -i "$(video 128x64 25 0.6)" -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -g 10 -pix_fmt yuv420p vp9_420.mp4
ff -f lavfi -i "$(video 128x64 25 0.6)" -c:v libx264 -preset veryfast -g 8 -bf 2 -pix_fmt yuv420p h264_128x64.mp4
ff -f lavfi -i "$(video 64x48 25 0.6)" -c:v mpeg2video -bf 2 -g 6 -f mpeg mpeg2.mpg
for f in h264_aac.mp4 h264_128x64.mp4 hevc.mp4 vp9_420.mp4 mpeg4.mp4 mpeg2.mpg; do
  ff -i "$f" -map 0:v:0 -fps_mode passthrough -f framemd5 "$f.framemd5"
done
# Matroska and WebM: H.264 with B-frames and AAC, HEVC, VP9 with Opus, AV1,
# Vorbis alone (WebA), a live WebM (unknown sizes) and two audio tracks.
ff -f lavfi -i "$(video 64x48 25 1)" -f lavfi -i "$(tone 48000 1)" \
  -c:v libx264 -preset veryfast -g 12 -bf 2 -pix_fmt yuv420p -c:a aac -b:a 64k h264_aac.mkv
ff -f lavfi -i "$(video 64x64 25 0.6)" -c:v libx265 -x265-params log-level=none:keyint=10 -pix_fmt yuv420p hevc.mkv
ff -f lavfi -i "$(video 64x64 25 0.6)" -f lavfi -i "$(tone 48000 0.6)" \
  -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -g 10 -pix_fmt yuv420p -c:a libopus vp9_opus.webm
ff -f lavfi -i "$(video 64x64 25 0.3)" -c:v libaom-av1 -cpu-used 8 -g 4 -pix_fmt yuv420p av1.mkv
ff -f lavfi -i "$(tone 44100 0.5)" -c:a libvorbis -f webm vorbis.weba
ff -f lavfi -i "$(video 64x48 25 0.4)" -c:v libvpx -deadline realtime -cpu-used 8 -g 5 -pix_fmt yuv420p vp8.webm
ff -f lavfi -i "$(video 64x64 25 0.6)" -f lavfi -i "$(tone 48000 0.6)" \
  -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -g 5 -pix_fmt yuv420p -c:a libopus -live 1 -f webm live.webm
ff -f lavfi -i "$(tone 48000 0.3)" -f lavfi -i "sine=f=660:r=22050:d=0.3" -map 0 -map 1 -c:a aac two_audio.mkv
ff -i h264_aac.mkv -map 0:v:0 -fps_mode passthrough -f framemd5 h264_aac.mkv.framemd5
ff -i hevc.mkv -map 0:v:0 -fps_mode passthrough -f framemd5 hevc.mkv.framemd5
ff -c:v libdav1d -i av1.mkv -map 0:v:0 -fps_mode passthrough -f framemd5 av1.mkv.framemd5
ff -i vp9_opus.webm -map 0:v:0 -fps_mode passthrough -f framemd5 vp9_opus.webm.framemd5
ff -i vp8.webm -map 0:v:0 -fps_mode passthrough -f framemd5 vp8.webm.framemd5
ff -i vp9_opus.webm -map 0:a:0 -f f32le vp9_opus.webm.f32
ff -i vorbis.weba -f f32le vorbis.weba.f32
ff -i h264_aac.mkv -map 0:a:0 -f f32le h264_aac.mkv.f32
# Windows Media: WMV2 with WMA2, the same without sound, Motion JPEG in
# ASF (offered as RGB24), and WMA2 alone; with libavcodec's own decode of
# each.
ff -f lavfi -i "$(video 64x48 25 1)" -f lavfi -i "$(tone 44100 1)" -c:v wmv2 -g 10 -c:a wmav2 -b:a 64k -ac 2 wmv2_wma2.wmv
ff -f lavfi -i "$(video 64x48 25 0.4)" -c:v wmv2 -g 5 wmv2_silent.wmv
ff -f lavfi -i "$(video 64x48 25 0.4)" -c:v mjpeg mjpeg.asf
ff -f lavfi -i "$(tone 22050 0.5)" -c:a wmav2 -b:a 32k wma2.wma
ff -i wmv2_wma2.wmv -map 0:v:0 -fps_mode passthrough -f framemd5 wmv2_wma2.wmv.framemd5
ff -i mjpeg.asf -fps_mode passthrough -pix_fmt bgr24 -f framemd5 mjpeg.asf.framemd5
ff -i wmv2_wma2.wmv -map 0:a:0 -f f32le wmv2_wma2.wmv.f32
ff -i wma2.wma -f f32le wma2.wma.f32
touch .made
