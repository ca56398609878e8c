// The one way into a media file's pictures and sound: a fixed chain of
// readers tried in turn (the disc reader, the Windows Media and DirectShow
// slots, the own demultiplexers with their decoders, FFmpeg), the first
// usable result winning; the shared null frame source and the shared silent
// source when none can.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"
#include "frame/FrameSource.h"

class LProgressSink;

// Executables, documents, text and project files are never opened.
bool IsRefusedMediaExtension(const char16_t* path);

// The readers that live above this folder or on other platforms register
// here; an empty slot declines. Each returns a new source (or null for "no
// source at all"); for the combined slots the handles are filled.
struct LMediaOpenReaders {
  LFrameSource* (*containerVideo)(const char16_t* path, bool softwareDecoding) = nullptr;
  LAudioSource* (*containerAudio)(const char16_t* path, int32_t stream) = nullptr;
  LFrameSource* (*discVideo)(const char16_t* path) = nullptr;
  LAudioSource* (*discAudio)(const char16_t* path) = nullptr;
  void (*discVideoAndAudio)(const char16_t* path, LFrameSourcePtr* video, LAudioSourceRef* audio) = nullptr;
  // The Windows Media reader; *protectedContent set for protected files.
  LFrameSource* (*windowsMediaVideo)(const char16_t* path, bool* protectedContent) = nullptr;
  LAudioSource* (*windowsMediaAudio)(const char16_t* path, bool* protectedContent) = nullptr;
  LFrameSource* (*directShowVideo)(const char16_t* path) = nullptr;
  LAudioSource* (*directShowAudio)(const char16_t* path) = nullptr;
  // The program's own readers of ".mp3" and ".flac" sound files, ahead of
  // every other way for those files.
  LAudioSource* (*soundFile)(const char16_t* path) = nullptr;
};

// Registers the table (null removes it); it must stay valid.
void SetMediaOpenReaders(const LMediaOpenReaders* readers);

// The sink is polled between readers (cancel ends the chain with the null
// result) and receives the chain's error texts.
LFrameSourcePtr OpenMediaVideoSource(LProgressSink& sink, const char16_t* path, bool softwareDecoding);
// stream: -1 the default audio stream, else the stream id the stream list
// reported.
LAudioSourceRef OpenMediaAudioSource(LProgressSink& sink, const char16_t* path, int32_t stream);
// Both from one open where a reader can give both.
void OpenMediaVideoAndAudio(LProgressSink& sink, const char16_t* path, LFrameSourcePtr* video, LAudioSourceRef* audio);
