// LLayer3Decoder: one MPEG audio Layer III frame into 1152 (MPEG-1) or 576
// (MPEG-2, MPEG-2.5) interleaved 32-bit integer samples per channel, in
// units of 2^-19 of full scale. Every index taken from the bitstream is
// range-checked, every bit read stays inside the frame's main data, and the
// synthesis output saturates.
#pragma once

#include <cstdint>

#include "audio/mpeg/MpegFrameHeader.h"

struct LLayer3Granule {
  int32_t part23Length = 0;
  int32_t bigValues = 0;
  int32_t globalGain = 0;
  int32_t scalefacCompress = 0;
  int32_t blockType = 0;  // 0 normal, 1 start, 2 short, 3 stop
  int32_t mixed = 0;
  int32_t tableSelect[3] = {};
  int32_t subblockGain[3] = {};
  int32_t region0Count = 0;
  int32_t region1Count = 0;
  int32_t preflag = 0;
  int32_t scalefacScale = 0;
  int32_t count1Table = 0;
  int32_t windowSwitching = 0;
};

// The polyphase synthesis state of one stream (both channels).
struct LMpegSynthesis {
  float vectors[2][2048] = {};
  int32_t position = 0;  // the offset of the newest vector, moving down by 64
};

class LLayer3Decoder {
 public:
  LLayer3Decoder();

  // The stream's first header: fixes the version, rate and channel mode
  // every further frame must match. False for a reserved version or rate.
  bool SetUp(const LMpegFrameHeader& first);
  // Decodes the next frame of the input into destination; false when no
  // decodable frame could be read (the stream ends there). `consumed` tells
  // how many frames were read for it (more than 1 when some had to be
  // passed over). `dataEnd` bounds the search.
  bool DecodeFrame(LMpegInput& input, int32_t* destination, int32_t* consumed, uint64_t dataEnd);
  // Finds the next frame of this stream: up to 11 header searches. Leaves
  // the input after the header (and CRC); start and end of the frame.
  bool FindMatchingHeader(LMpegInput& input, LMpegFrameHeader* header, uint64_t* start, uint64_t* end,
                          uint64_t dataEnd);
  // Forgets the reservoir, the overlap and the synthesis history (a seek).
  void Reset();

  int32_t Channels() const { return channels; }
  // File offset of the header of the frame decoded last.
  uint64_t FrameStart() const { return frameStart; }
  int32_t SamplesPerFrame() const { return version == 0 ? 1152 : 576; }

 private:
  // Side information and main data of one frame; 1 decodable, 0 passed
  // over, -1 failed (no frame or cut short).
  int ReadFrameData(LMpegInput& input, const LMpegFrameHeader& header, uint64_t end);
  bool ParseSideInfo(const uint8_t* bytes, const LMpegFrameHeader& header);
  void ReadScalefactors(int gr, int ch);
  void DecodeHuffman(int gr, int ch, int64_t end);
  void Requantize(int gr, int ch);
  void Stereo(int gr);
  void Hybrid(int gr, int ch);
  void Synthesize(int gr, int32_t* out);
  uint32_t Bits(int n);

  int version = 0, rateIndex = 0, channels = 2, mono = 0;
  int sfIndex = 0;  // 0..8: the band tables of the stream's rate
  int mode = 0, modeExtension = 0;
  LLayer3Granule granules[2][2];
  int32_t scfsi[2] = {};
  uint8_t longScalefactors[2][2][23] = {};
  uint8_t shortScalefactors[2][2][13][3] = {};
  uint8_t intensityLimit[2][40] = {};  // MPEG-2: the illegal position of each band (right channel)
  int32_t intensityScale = 0;
  int32_t mainDataBegin = 0;
  uint64_t frameStart = 0;

  uint8_t reservoir[4096] = {};
  int32_t held = 0;
  int64_t bitPosition = 0, bitLimit = 0;
  bool overrun = false;

  int32_t values[2][576] = {};  // Huffman values of one granule
  int32_t nonzero[2] = {};      // lines up to the last non-zero one
  float spectrum[2][576] = {};
  float hybridOut[2][576] = {};
  float overlap[2][576] = {};
  LMpegSynthesis synthesis;
};
