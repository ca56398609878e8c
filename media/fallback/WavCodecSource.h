// Compressed WAV data whose codec works in independent blocks (IMA and
// Microsoft ADPCM, GSM 6.10) decoded by libavcodec, one block per packet:
// the codec reader the WAV reader is given at start-up.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"
#include "platform/File.h"

// Takes over *file (positioned at the first data byte; set invalid) when the
// tag has a decoder here. The stream's length is exact (whole blocks times
// the frames of a block, plus the last partial block) and a seek decodes
// from the start of the target's block to the exact frame. Other tags, a
// block align of 0 or a codec that will not open give a silent stream in
// state 5, so the WAV reader tries its other decoders.
void OpenWavCodecSource(LAudioSourceRef* out, LFileHandle* file, uint16_t formatTag, uint16_t channels,
                        uint32_t sampleRate, uint16_t blockAlign, uint16_t bitsPerSample, const uint8_t* extra,
                        uint32_t extraSize, uint64_t dataSize);
