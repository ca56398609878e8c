// AVI files written through an encoder. DV AVI files: pictures through libavcodec's DV encoder (PAL 720 x 576 at
// 25 fps, NTSC 720 x 480 at 30000/1001) and 48 kHz 16-bit stereo sound, in
// an AVI written by libavformat. Frames are placed by their times at the
// standard's rate: a frame whose place was already filled is dropped. The
// file is written under a new name and moved over the path when the last
// sink lets go.
#pragma once

#include "base/media/AudioSink.h"
#include "frame/FrameSink.h"

// The video sink is a null sink (kind 2) for any other picture size or when
// the file cannot be made; the audio sink then discards.
void OpenDvAviWriter(const char16_t* path, const LVideoFormat& format, bool withAudio, LFrameSinkRef* video,
                     LAudioSinkRef* audio);

// An AVI through the video compressor of that display name (the platform's
// compressor list): the export's size and rate, the encoder's first picture
// format. A null sink (kind 2) when the compressor is unknown or refuses.
void OpenCompressorAviWriter(const char16_t* path, const LVideoFormat& format, const char16_t* compressor,
                             bool withAudio, LFrameSinkRef* video, LAudioSinkRef* audio);
