// LGifWriter: GIF 89a files written frame by frame. Each frame gets its own
// palette of at most 256 colours (median cut by default) and local colour
// table, is turned into indexes (Floyd-Steinberg by default) and carries a
// graphic control extension; no global colour table is written.
#pragma once

#include <cstdint>

class LByteStream;
class LProgressSink;
struct LImageBuffer;

class LGifWriter {
 public:
  // loopCount -1 writes no loop block; 0 loops endlessly. The stream is
  // held (a reference) until Finish or destruction.
  LGifWriter(LByteStream* stream, int32_t width, int32_t height, int32_t loopCount);
  ~LGifWriter();
  LGifWriter(const LGifWriter&) = delete;
  LGifWriter& operator=(const LGifWriter&) = delete;

  int32_t ditherMode = 1;   // 1 Floyd-Steinberg, otherwise nearest colour
  int32_t paletteMode = 1;  // handed to GeneratePalette: 1 median cut

  // 0 done, 1 cancelled, 2 failed. The first frame writes the header. A
  // loop count, screen or frame side above 65535 gives 2 before anything is
  // written.
  int AddFrame(LProgressSink& sink, const LImageBuffer& source, int32_t delayMs, int32_t disposal);
  // Writes the trailer (and a screen size left at 0 from the largest
  // frame) and closes the writer; false when closed or a write failed.
  bool Finish();

  int32_t FrameCount() const { return frames_; }

 private:
  bool WriteBytes(const void* data, uint64_t n);
  bool WriteHeader(int32_t width, int32_t height);

  LByteStream* stream_ = nullptr;
  int32_t width_;
  int32_t height_;
  int32_t loopCount_;
  int32_t largestWidth_ = 0;
  int32_t largestHeight_ = 0;
  int32_t frames_ = 0;
  bool headerWritten_ = false;
  bool lastWriteOk_ = true;
};

// The still-image GIF encoder: one frame, delay 100 ms, disposal 0, no loop.
int WriteGifImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream);
