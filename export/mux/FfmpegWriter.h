// LFfmpegWriter: frames and samples encoded by libavcodec and multiplexed
// by libavformat, for the output types whose codecs and containers FFmpeg
// provides (AVI, DivX, Xvid, MPEG, 3GP, FLV, SWF, RealMedia, Matroska, Ogg,
// WebM, M4V, MP4 and MOV with other codecs, transport streams, AMV, DVD VOB
// files) and Windows Media through the ASF muxer with WMV2 and WMA v2.
// AAC goes through the encoder program "aacenc3" (libavcodec's AAC when the
// program is missing); MP3 and AMR-NB through theirs when libavcodec has
// no encoder. The file is written under a new name and put in place by
// Finish only when complete; DVD output is cut into VOB files named by the
// settings' mask inside the output folder.
#pragma once

#include <cstdint>
#include <memory>

#include "export/mux/FfmpegWriterSetup.h"
#include "export/mux/FfmpegSubtitleList.h"
#include "frame/VideoFormat.h"

struct LVideoFrame;

class LFfmpegWriter {
 public:
  explicit LFfmpegWriter(const LExportSettings& settings);
  ~LFfmpegWriter();
  LFfmpegWriter(const LFfmpegWriter&) = delete;
  LFfmpegWriter& operator=(const LFfmpegWriter&) = delete;

  // The order of use: SetOutputFile, OpenVideo, OpenAudio (optional),
  // WriteHeader, frames and samples, Finish.
  bool SetOutputFile(const char16_t* path);
  // The format frames must arrive in (I420 at the encoder's size and rate).
  bool OpenVideo(const LVideoFormat& format, LVideoFormat* accepted);
  // The rate and channels the samples must arrive in.
  bool OpenAudio(int32_t sourceRate, int32_t sourceChannels, int32_t* rate, int32_t* channels);
  // The subtitle streams' list (borrowed; it must outlive the writer, and
  // its events are marked as written). Before WriteHeader.
  void SetSubtitles(LFfmpegSubtitleList* list);
  bool WriteHeader();

  // Frame times are ms; the first frame is also written at 0 so the video
  // starts there. The subtitle events that start by then follow it. False once any packet was refused.
  bool WriteVideoFrame(const LVideoFrame& frame);
  // Interleaved floats at the opened rate and channels, encoded in whole
  // encoder frames (the rest waits).
  bool WriteAudio(const float* samples, int64_t frames);
  // Drains the encoders, writes the trailer and, when complete and not
  // abandoned, puts the file in place: 0 done, 2 failed.
  int32_t Finish(bool abandon);

  // What the encoders were opened with, for tests and the sinks.
  const char* ContainerName() const;
  LRational VideoTimeBase() const;
  int32_t VideoProfile() const;
  int32_t GopSize() const;
  int32_t AudioFrameSize() const;
  int64_t AudioBitrate() const;
  int32_t PendingAudioFrames() const;
  // True when the sound goes through an encoder program.
  bool AudioByProgram() const;
  // Subtitle streams the container took.
  int32_t SubtitleStreamCount() const;

 private:
  struct LState;
  std::unique_ptr<LState> s_;
};

// Fills name with the VOB file name of a mask: only %d, %i and %u (with an
// optional zero flag and width) and "%%" are substituted, by the title
// number and then the part number; a mask without "%" is the name itself.
// False for a result that is empty, too long, holds a separator or "..".
bool FormatVobName(const char16_t* mask, int32_t title, int32_t part, char16_t* name, int32_t room);
