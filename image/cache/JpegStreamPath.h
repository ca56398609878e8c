// The frame cache's stream path, taken when the TurboJPEG component is not
// there: a picture saved as JPEG into a byte stream and any image our codecs
// read loaded back, through the codec frame.
#pragma once

#include <cstdint>

class LByteStream;
struct LImageBuffer;

// Writes the buffer (BGRA32, BGR24, RGB565, ARGB1555 or RGB555; others are
// refused without writing) as JPEG of the quality (clamped to 1..100, 4:2:0)
// at the stream's position. True when the whole file was written.
bool SaveImageAsJpegToStream(LByteStream* stream, const LImageBuffer& buffer, int32_t quality);

// Reads the image in the stream, from its start, as stored: formats with
// alpha become BGRA32, RGB565, ARGB1555 and RGB555 stay, every other format
// becomes BGR24. No orientation is applied; the resolution is dropped.
bool LoadImageFromStream(LByteStream* stream, LImageBuffer& buffer);
