// The encode-and-multiplex step: each video frame and block of audio goes
// through its stream's encoder, and every packet the encoder hands back goes
// straight to the container writer under the stream's index. Asynchronous
// encoders are waited for at most 60 s per event.
#pragma once

#include <cstdint>

#include "export/encoders/VideoEncoder.h"
#include "export/jobs/AudioEncoder.h"
#include "export/mp4/MuxWriter.h"

struct LVideoFrame;

// Further packet streams written beside the video (subtitles): stream i
// goes to the writer under index i + 3.
class LExtraPacketStreams {
 public:
  virtual ~LExtraPacketStreams() = default;
  virtual int32_t Count() const = 0;
  // The packet of stream i due at time t (ms); false when there is none.
  virtual bool PacketAt(int32_t stream, int64_t timeMs, LStreamPacket* packet) = 0;
};

// What the step reads of the video file writer.
struct LEncodeMuxState {
  LVideoEncoder* video = nullptr;
  LAudioEncoder* audio = nullptr;
  LMuxWriter* writer = nullptr;
  LExtraPacketStreams* extra = nullptr;
  int32_t videoStream = -1;
  int32_t audioStream = -1;
  bool firstFrameDone = false;
  int64_t lastFrameTime = 0;
};

// A first frame later than 0 is also encoded at time 0, so the video always
// begins at 0. False when the frame or a packet could not be written.
bool EncodeAndWriteFrame(LEncodeMuxState* state, LVideoFrame& frame);
// False when the encoder refused the samples or any packet write failed
// (the remaining packets are still written).
bool EncodeAndWriteSamples(LEncodeMuxState* state, const float* samples, int64_t frames);
// At the end: the video encoder's held frames into the writer (after its
// Drain). An asynchronous encoder that stays silent for 60 s leaves the
// "WMFEncTO" diagnostic entry and ends the drain. False when a write failed.
bool DrainVideoEncoder(LEncodeMuxState* state);
// The audio encoder's last packets into the writer (after its Drain).
bool DrainAudioEncoder(LEncodeMuxState* state);

// The diagnostic entry of an encoder that stopped answering.
void RecordEncoderTimeout();
