#!/usr/bin/env bash
# Makes the audio corpus the fidelity tests read, with Debian's ffmpeg and
# sox, into the folder given (once per build tree): two seconds of a tone
# and noise per channel (each channel its own tone, so that an order mix-up
# shows), in every sample format and codec the program reads. Beside each
# file, "<file>.f32" holds ffmpeg's own decode (-f f32le), the reference.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }
# Tone and noise well inside full scale, so no decoder clips.
signal() {  # rate layout
  local exprs="0.35*sin(2*PI*440*t)+0.05*(random(0)-0.5)"
  case $2 in
    stereo) exprs="$exprs|0.35*sin(2*PI*660*t)+0.05*(random(1)-0.5)" ;;
    5.1) exprs="$exprs|0.3*sin(2*PI*550*t)|0.3*sin(2*PI*770*t)|0.3*sin(2*PI*110*t)|0.3*sin(2*PI*990*t)|0.3*sin(2*PI*1210*t)" ;;
  esac
  echo "aevalsrc=exprs=$exprs:s=$1:c=$2:d=2"
}
master() {  # name rate layout
  ff -f lavfi -i "$(signal "$2" "$3")" -c:a pcm_f32le "master_$1.wav"
}
master 8k_mono 8000 mono
master 8k_stereo 8000 stereo
master 8k_51 8000 5.1
master 22k_stereo 22050 stereo
master 44k_stereo 44100 stereo
master 48k_stereo 48000 stereo
master 48k_51 48000 5.1
master 96k_stereo 96000 stereo

enc() {  # master output ffmpeg-options...
  local from=$1 to=$2
  shift 2
  ff -i "master_$from.wav" "$@" "$to"
}
# PCM WAV in every sample format, 8 to 96 kHz.
enc 8k_mono pcm_u8_8k.wav -c:a pcm_u8
enc 8k_stereo pcm_s16_8k.wav -c:a pcm_s16le
enc 8k_51 pcm_s16_8k_51.wav -c:a pcm_s16le
enc 22k_stereo pcm_s16_22k.wav -c:a pcm_s16le
enc 44k_stereo pcm_s24_44k.wav -c:a pcm_s24le
enc 48k_stereo pcm_s32_48k.wav -c:a pcm_s32le
enc 48k_51 pcm_s16_48k_51.wav -c:a pcm_s16le
enc 96k_stereo pcm_f32_96k.wav -c:a pcm_f32le
enc 48k_stereo pcm_f64_48k.wav -c:a pcm_f64le
# G.711, GSM 6.10, ADPCM.
enc 8k_mono alaw_8k.wav -c:a pcm_alaw
enc 8k_mono mulaw_8k.wav -c:a pcm_mulaw
enc 8k_mono gsm_8k.wav -c:a libgsm_ms
sox -V1 master_8k_mono.wav -e signed -b 16 gsm_8k_s16.wav
sox -V1 gsm_8k_s16.wav gsm_8k.gsm
rm gsm_8k_s16.wav
enc 22k_stereo adpcm_ima_22k.wav -c:a adpcm_ima_wav
enc 44k_stereo adpcm_ms_44k.wav -c:a adpcm_ms
# AIFF, AIFC, VOC.
enc 44k_stereo pcm_s16_44k.aiff -c:a pcm_s16be
sox -V1 master_44k_stereo.wav -e floating-point -b 32 float_44k.aifc
sox -V1 master_22k_stereo.wav -e signed -b 16 pcm_s16_22k.voc
# Lossless: FLAC at 16 and 24 bits, and one from a streaming encoder whose
# header counts no samples.
enc 44k_stereo flac16_44k.flac -c:a flac -sample_fmt s16
enc 96k_stereo flac24_96k.flac -c:a flac -sample_fmt s32 -bits_per_raw_sample 24
ff -i master_44k_stereo.wav -c:a flac -sample_fmt s16 -f flac - < /dev/null > flac_stream_44k.flac
# Lossy codecs with their encoder delay and padding.
enc 44k_stereo mp3_cbr_44k.mp3 -c:a libmp3lame -b:a 128k
enc 44k_stereo mp3_vbr_44k.mp3 -c:a libmp3lame -q:a 4
enc 44k_stereo vorbis_44k.ogg -c:a libvorbis -q:a 4
enc 48k_stereo opus_48k.opus -c:a libopus -b:a 96k
enc 48k_stereo aac_48k.m4a -c:a aac -b:a 128k
enc 44k_stereo aac_44k.aac -c:a aac -b:a 128k
enc 48k_51 ac3_48k_51.ac3 -c:a ac3 -b:a 384k
enc 44k_stereo mp2_44k.mp2 -c:a mp2 -b:a 192k
enc 44k_stereo wma_44k.wma -c:a wmav2 -b:a 128k
rm master_*.wav
for f in *.*; do
  case $f in *.f32) continue ;; esac
  ff -i "$f" -f f32le "$f.f32"
done
touch .made
