// The imaging-component decoding role over our own codec frame: the first
// picture of any image our codecs read, recognised by its content, decoded
// from a byte stream and, when asked, converted to a pixel format. The frame
// cache decodes its stored pictures with it.
#pragma once

#include <cstdint>

class LByteStream;
struct LImageBuffer;

// The image file type of a file's first bytes (JPEG, PNG, BMP, GIF, TIFF,
// WebP, JPEG 2000, OpenEXR, PGF, JPEG XR, PNM, PSD), or -1.
int32_t SniffImageFileType(const uint8_t* head, uint64_t size);

// Dots per inch as pixels per metre (dpi / 0.0254, rounded half up); 0 for
// values at or below 0 or too large for the field.
int32_t DotsPerInchToPelsPerMeter(double dpi);

// The stream's image, from its start, in the format its codec gives (the
// content decides the codec); false when no codec of ours reads it.
bool DecodeStreamImage(LByteStream* stream, LImageBuffer& target);

// Decodes the stream from its start into target. requested: a pixel format
// 0..5 to convert to, or -1 (any other value too) for the picture as
// stored. False when the content is not an image our codecs read, the
// decode fails, or the picture as stored has a format outside 0..5.
bool DecodeImageWithWic(LByteStream* stream, LImageBuffer& target, int32_t requested);
