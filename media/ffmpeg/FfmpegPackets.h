// What both libavcodec decoders do with their input: the codec private data
// as the context's padded extradata, and a packet record's payload copied
// with libavcodec's zero padding behind it; and what the encoders do with
// their output: the encoded payload copied into the caller's packet.
#pragma once

#include <cstdint>

#include "media/containers/MediaPacket.h"

struct AVCodecContext;
struct AVPacket;

// The copy buffer a decoder keeps; it grows only when a payload does not fit.
struct LPaddedCopy {
  uint8_t* data = nullptr;
  uint64_t capacity = 0;
  LPaddedCopy() = default;
  ~LPaddedCopy();
  LPaddedCopy(const LPaddedCopy&) = delete;
  LPaddedCopy& operator=(const LPaddedCopy&) = delete;
};

// False when the data is too large or its copy cannot be allocated.
bool SetFfmpegExtradata(AVCodecContext* context, const uint8_t* data, uint64_t size);
// Points the (unreferenced) packet at a padded copy of the payload and takes
// the stamps and key flag; an empty payload gives an empty packet. False
// when the payload is too large or cannot be copied.
bool FillFfmpegPacket(AVPacket* packet, const LMediaPacket& source, LPaddedCopy* copy);

// Copies the encoded payload into the packet's own buffer and points the
// packet at it; stamps are the caller's. False, with the encoded packet
// unreferenced, when the buffer cannot be had.
bool CopyEncodedPayload(LMediaPacket& packet, AVPacket* encoded);
