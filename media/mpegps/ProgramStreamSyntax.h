// The byte syntax of MPEG-1 system and MPEG-2 program streams as the
// program-stream reader needs it: clock references, PES time stamps and
// MPEG-1 PES headers, audio parameters, video sequence headers, and where
// access units end and whether they hold a key frame.
#pragma once

#include <cstdint>

// Stream ids of the system layer.
enum : uint8_t {
  kPsPack = 0xBA,
  kPsSystemHeader = 0xBB,
  kPsStreamMap = 0xBC,
  kPsPrivate1 = 0xBD,
  kPsPadding = 0xBE,
  kPsAudioFirst = 0xC0,
  kPsAudioLast = 0xDF,
  kPsVideoFirst = 0xE0,
  kPsVideoLast = 0xEF,
  kPsLowestSystemId = 0xB9,
};

inline bool IsPsAudioId(uint8_t id) { return id >= kPsAudioFirst && id <= kPsAudioLast; }
inline bool IsPsVideoId(uint8_t id) { return id >= kPsVideoFirst && id <= kPsVideoLast; }

// The 90 kHz system clock reference of a pack from the byte after the pack id
// and the four that follow (the extension is ignored).
int64_t ParseMpeg2Scr(const uint8_t* b);
int64_t ParseMpeg1Scr(const uint8_t* b);

// A 5-byte PTS or DTS field.
int64_t ParsePesStamp(const uint8_t* t);

// An MPEG-1 PES header over bytes (the three after the length field first,
// at most 32): stuffing, the STD buffer field, then a PTS (0x2x), a PTS and
// a DTS (0x3x) or the single byte 0x0F. Returns the header's length; stamps
// not present stay -1.
uint64_t ParseMpeg1PesHeader(const uint8_t* bytes, uint64_t n, int64_t* pts, int64_t* dts);

// Bytes in front of the audio in a private stream 1 payload: the sub-stream
// id, and for DVD AC-3 (0x80-0x87) the frame count and first access unit
// pointer after it, for DVD LPCM (0xA0-0xA7) those and the 3-byte sample
// format. The audio decoders take the bare stream.
uint64_t Private1HeaderBytes(uint8_t subStream);

struct LPsAudioFormat {
  int32_t sampleRate = 0;
  uint8_t channels = 0;
  int64_t bitsPerSample = 16;
};

// Rate, channels and sample width from the first audio payload of a codec
// (AC-3, LPCM or MPEG audio); nothing changes with fewer than 4 bytes.
void ParsePsAudioHeader(int32_t audioCodec, const uint8_t* bytes, uint64_t n, LPsAudioFormat* format);

struct LPsSequenceHeader {
  int32_t codec = 0;  // MPEG-2 video when a sequence extension follows, else MPEG-1 video
  int32_t width = 0;
  int32_t height = 0;
  double frameRate = 0.0;  // 0 for codes that name no rate
};

// The first MPEG-1/2 video sequence header (00 00 01 B3) in bytes.
bool ParsePsSequenceHeader(const uint8_t* bytes, uint64_t n, LPsSequenceHeader* header);

// Offset of the first 3-byte start code (00 00 01) at or after from; n when none.
uint64_t FindEsStartCode(const uint8_t* bytes, uint64_t n, uint64_t from);

// Where the first access unit of the bytes ends: for MPEG-1/2 video the
// next picture, sequence or group start code once a picture has begun; for
// H.264 the next parameter set, delimiter or first slice once a first slice
// has passed. False when the end is not in the bytes (or for other codecs).
bool FindAccessUnitEnd(int32_t videoCodec, const uint8_t* bytes, uint64_t n, uint64_t* end);

// An access unit holds a key frame: an IDR slice for H.264, an I picture for
// MPEG-1/2. alsoParameterSets counts an H.264 sequence parameter set too
// (the seek index takes a packet that starts with one).
bool ContainsKeyFrame(int32_t videoCodec, const uint8_t* bytes, uint64_t n, bool alsoParameterSets = false);
// The display position of an MPEG-1/2 access unit's picture in its group of
// pictures (-1 for other codecs or without a picture); *groupStart tells
// whether the unit starts a group (the positions count from 0 again).
int32_t MpegTemporalReference(int32_t videoCodec, const uint8_t* bytes, uint64_t n, bool* groupStart);
// Whether the bytes hold an MPEG-1/2 B-picture (shown before pictures
// decoded ahead of it).
bool HasMpegBPicture(int32_t videoCodec, const uint8_t* bytes, uint64_t n);

// How many access units start in the bytes before the first key frame (as
// ContainsKeyFrame finds it): pictures for MPEG-1/2, first slices for H.264.
// -1 when the bytes hold no key frame.
int64_t UnitsBeforeKeyFrame(int32_t videoCodec, const uint8_t* bytes, uint64_t n, bool alsoParameterSets);
