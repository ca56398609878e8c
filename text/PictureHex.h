// Inline pictures of rich text as RTF carries them: PNG or JPEG bytes in
// hexadecimal digits.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

struct LImageBuffer;

// The RTF picture types ("pngblip", "jpegblip").
inline constexpr int32_t kRtfPictureJpeg = 0;
inline constexpr int32_t kRtfPicturePng = 4;

// A picture larger than this many pixels is refused, read or written.
inline constexpr uint64_t kMaxRtfPicturePixels = 64ull * 1000 * 1000;

// 0-15 for a hexadecimal digit of either case, -1 otherwise.
int HexDigitValue(char c);

// The image as PNG, two lower-case digits per byte appended to out; false
// when it encodes to nothing.
bool EncodePictureAsHex(const LImageBuffer& image, LStringA* out);

// Decodes up to digitCount digits (rounded down to even) of text: pairs of
// hexadecimal digits, with one CR, LF, CR LF or LF CR allowed between or
// after them, up to the first other character. The bytes must begin with
// the header of the type and name at most kMaxRtfPicturePixels before they
// are decoded. Returns the digits decoded, 0 when a pair is broken or the
// picture does not decode.
uint64_t DecodePictureHex(const char* text, LImageBuffer* image, int32_t type, uint64_t digitCount);

// The size a PNG or JPEG file's header names; false when the bytes do not
// begin as that type or name no size.
bool ReadPictureHeaderSize(const uint8_t* bytes, uint64_t n, int32_t type, uint32_t* width, uint32_t* height);
