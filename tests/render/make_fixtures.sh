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

# Edits against ffmpeg's filter graphs: lossless 4:2:0 clips whose pictures
# show their frame number (testsrc's counter), with a chirp as their sound,
# and what ffmpeg makes of each edit as raw I420 at 25 fps.
e="$out/edits"
mkdir -p "$e"
clip() {  # name source size
  # The top eight rows carry the frame number in binary, a bit every 8
  # columns; a slight blur keeps the scalers of both sides comparable.
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$2=size=$3:rate=25:duration=2" \
    -f lavfi -i "aevalsrc=0.5*sin(2*PI*(200+400*t)*t)|0.25*sin(2*PI*(900-300*t)*t):s=48000:d=2" \
    -vf "format=yuv420p,geq=lum='if(lt(Y,8),if(mod(floor(N/pow(2,floor(X/8))),2),235,16),lum(X,Y))':cb='if(lt(Y,4),128,cb(X,Y))':cr='if(lt(Y,4),128,cr(X,Y))',gblur=sigma=1" \
    -c:v ffv1 -pix_fmt yuv420p -c:a pcm_s16le "$e/$1.mkv"
}
clip a testsrc 128x72
clip b testsrc2 128x72
clip c testsrc 96x72
ref() {  # name inputs... -- graph
  local name=$1; shift
  local inputs=()
  while [ "$1" != -- ]; do inputs+=(-i "$e/$1.mkv"); shift; done
  shift
  ffmpeg -hide_banner -loglevel error -y "${inputs[@]}" -filter_complex "$1" -map '[v]' \
    -pix_fmt yuv420p -f rawvideo "$e/$name.yuv"
}
ref fade a -- "[0:v]fade=t=in:s=0:n=24,fade=t=out:st=1:d=1[v]"
ref letterbox a -- "[0:v]scale=64:36:flags=bicubic,pad=64:64:0:14[v]"
ref pillarbox c -- "[0:v]pad=128:72:16:0[v]"
ref crop a -- "[0:v]crop=96:72:16:0[v]"
ref stretch a -- "[0:v]scale=96:72:flags=bicubic[v]"
ref pip b a -- "[1:v]scale=64:36:flags=bicubic,format=rgba,colorchannelmixer=aa=0.5[t];[0:v][t]overlay=64:36:format=yuv420[v]"
ref fast a -- "[0:v]setpts=0.5*PTS,fps=25[v]"
ref slow a -- "[0:v]setpts=2*PTS,fps=25[v]"
ref reverse a -- "[0:v]reverse[v]"
ref trim a -- "[0:v]trim=start=0.52:end=1.52,setpts=PTS-STARTPTS,tpad=start_duration=1:color=black[v]"
# Clip A cut at 1.5 s and clip B from 0.5 s, mixed over a second around the
# cut: each side holds its end frame where it has no more pictures.
ref crossfade a b -- "[0:v]trim=end=1.5,tpad=stop_mode=clone:stop_duration=0.5[x];[1:v]trim=start=0.5,setpts=PTS-STARTPTS,tpad=start_mode=clone:start_duration=0.52[y];[x][y]xfade=transition=fade:duration=1:offset=1[v]"
ffmpeg -hide_banner -loglevel error -y -i "$e/a.mkv" -af areverse -f f32le -c:a pcm_f32le "$e/reverse.f32"
# A lossless side-by-side clip (left view first), its frames as ffmpeg
# decodes them, and ffmpeg's own re-layout of it to over and under.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=320x120:rate=25:duration=0.4 \
  -c:v ffv1 -pix_fmt bgra "$out/sbs.mkv"
ffmpeg -hide_banner -loglevel error -y -i "$out/sbs.mkv" -f rawvideo -pix_fmt bgra "$out/sbs.bgra"
ffmpeg -hide_banner -loglevel error -y -i "$out/sbs.mkv" -vf stereo3d=sbsl:abl -f rawvideo -pix_fmt bgra \
  "$out/abl.bgra"
touch "$out/.made"
