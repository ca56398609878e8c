// LMpegAudioFileSource: an MPEG audio Layer III stream (MPEG-1, 2, 2.5)
// read as a stream by our own decoder, with gapless lengths from the Xing,
// Info, LAME or VBRI header (or an estimate from the first frames) and
// seeks that give the samples a straight read gives: from a frame index (or
// the average frame size) to 23 frames before the target, decoding forward.
#pragma once

#include <cstdint>

#include "audio/mpeg/Layer3Decoder.h"
#include "audio/mpeg/MpegFrameHeader.h"
#include "base/media/AudioSource.h"

// Frame numbers and the file offsets of their headers, every `step` frames;
// memory-checked, and a refused index simply records nothing.
class LMpegFrameIndex {
 public:
  ~LMpegFrameIndex();
  void Init(int64_t samples, int64_t samplesPerFrame);
  // True when the slot was newly filled (or there is no storage).
  bool Record(int64_t frame, uint64_t offset);
  // The nearest recorded frame at or before `frame`; false when none.
  bool Lookup(int64_t frame, int64_t* found, uint64_t* offset) const;

 private:
  struct LEntry {
    int64_t frame;
    uint64_t offset;
  };
  bool Grow(int64_t slots);
  LEntry* entries = nullptr;
  int64_t used = 0, capacity = 0, step = 1, highest = -1;
};

class LMpegAudioFileSource : public LAudioSource {
 public:
  // From a path; a full scan steps through every frame of a VBR stream up
  // front, so that its length is exact from the start.
  LMpegAudioFileSource(const char16_t* path, bool fullScan);
  ~LMpegAudioFileSource() override;

  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Seek(int64_t target) override;

  // For tests: what the headers said.
  int64_t EncoderDelay() const { return encoderDelay; }
  int64_t EncoderPadding() const { return encoderPadding; }
  int64_t FrameCount() const { return frameCount; }
  double BytesPerFrame() const { return bytesPerFrame; }
  bool IsVbr() const { return vbr; }
  // Frames decoded since construction (the cost of seeks).
  int64_t FramesDecoded() const { return framesDecoded; }

 private:
  void SetUpStream(bool fullScan, uint64_t searchStart, bool fileOpened);
  bool FindStreamStart(uint64_t searchStart);
  void ReadLameTag(uint64_t tagOffset);
  bool SkipFrame();
  bool DecodeNextFrame(int32_t* destination);
  void RecordFramePosition(int64_t frame, uint64_t start);
  void ReadFrames(int32_t* out, int64_t frames);
  void SeekTo(int64_t target, bool retry);

  LMpegInput input;
  LLayer3Decoder* decoder = nullptr;
  int32_t* staging = nullptr;  // 8192 frames
  int32_t frameBuffer[1152 * 2] = {};
  int64_t frameCount = 0;
  int32_t skipCount = 0;
  int64_t frameCounter = 0;
  int64_t samplesPerFrame = 1152;
  int64_t offsetInFrame = 0;
  int64_t validSamples = 0;
  int64_t pendingZeros = 0;  // a seek before the start: zeros first
  int64_t encoderDelay = 0, encoderPadding = 0;
  // The decoder's own delay, dropped with the encoder's when a LAME tag
  // gives the gapless lengths; without one the stream starts at the
  // decoder's first sample, as other decoders start it.
  int64_t decoderDelay = 0;
  double bytesPerFrame = 0;
  bool vbr = false, countKnown = false, paddingSeen = false;
  uint64_t dataStart = 0, dataEnd = 0;
  LMpegFrameHeader first;
  int64_t nextReestimate = 0;
  LMpegFrameIndex index;
  int64_t framesDecoded = 0;
};

// ".mp3" files: the stream (no full scan). State 4 when the file cannot be
// opened, 3 when it holds no Layer III stream; the shared silent source
// when memory runs out.
void OpenMp3FileSource(LAudioSourceRef* out, const char16_t* path);
// A music generator's result: the same with a full scan.
void LoadMusicGeneratorResult(LAudioSourceRef* out, const char16_t* path);
// True when the file's first frame (after any ID3v2 tags) is MPEG audio of
// layer I or II: the file goes to the platform's decoder instead.
bool IsMpegLayer12File(const char16_t* path);
