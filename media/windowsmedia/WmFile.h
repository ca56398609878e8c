// LWmFile: one Windows Media file open through the platform's sync reader,
// counted (the video and audio sources each hold a reference), with its
// first video and first audio output. And the sources made from it: the
// video as a frame source (bottom-up pictures flipped by a filter), the
// audio as a pull source of float samples.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/media/AudioSource.h"
#include "frame/FrameSource.h"

#include "media/directshow/MediaType.h"

class LWmSyncReader;

class LWmFile {
 public:
  explicit LWmFile(const char16_t* path);
  LWmFile(const LWmFile&) = delete;
  LWmFile& operator=(const LWmFile&) = delete;

  // The opener's reference comes with construction.
  void AddRef() { refCount_.fetch_add(1); }
  // At zero the reader is closed and the object freed.
  void Release();

  LWmSyncReader* reader = nullptr;  // owned
  int32_t videoOutput = -1;         // -1: none
  int32_t audioOutput = -1;
  int32_t failed = 1;  // 1 until the outputs were enumerated
  uint8_t protectedContent = 0;
  uint8_t missingDecoder = 0;  // set by a source whose decoder is missing

 private:
  ~LWmFile();
  std::atomic<int32_t> refCount_{1};
};

// What the video and audio sources share: the output, its stream and type,
// the header's duration and aspect, and a reference to the file.
struct LWmOutputState {
  LWmOutputState() = default;
  LWmOutputState(const LWmOutputState&) = delete;
  LWmOutputState& operator=(const LWmOutputState&) = delete;
  ~LWmOutputState();

  int32_t output = -1;
  uint16_t stream = 0;
  LWmFile* file = nullptr;  // one reference
  LWmSyncReader* reader = nullptr;
  LMediaType type;
  int64_t duration = 0;  // 100-ns units
  int32_t aspectX = 0;
  int32_t aspectY = 0;
  uint8_t endOfStream = 0;
  uint8_t notReady = 1;
};

// Sets the output up: the decoder opened (a missing one marks the file),
// an RGB24 video format taken where one is offered, the type, the duration
// and, for video, the picture aspect.
void SetUpWmOutput(LWmOutputState* state, int32_t output, LWmFile* file);

// The shared null source when the file has no video output or failed.
LFrameSourcePtr OpenWmVideoSource(LWmFile* file);
// The shared silent source when there is no audio output or the file failed.
LAudioSourceRef OpenWmAudioSource(LWmFile* file);

// The open chain's Windows Media slot: a new source, or the null or silent
// one; *protectedContent set for protected files.
LFrameSource* OpenWindowsMediaVideo(const char16_t* path, bool* protectedContent);
LAudioSource* OpenWindowsMediaAudio(const char16_t* path, bool* protectedContent);

// The bit count an export writer announces for a pixel format (0 unknown).
int32_t WmBitCountForPixelFormat(int32_t pixelFormat);
