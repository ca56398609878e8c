// Small clipboard routines the panels share: a block of bytes under a
// format and back by the format's registered name, whether text or an
// image is offered, the offered image as an image buffer, and the
// two-colour checkerboard behind transparent pictures. The caller opens
// the clipboard (and empties it before writing); these never open or
// close it.
#pragma once

#include <cstdint>

class LDrawContext;
struct LByteBuffer;
struct LImageBuffer;
class LStringA;

// The caller's clipboard guard: nonzero while it holds the clipboard open.
struct LClipboardGuard {
  uint8_t open = 0;
};

bool SetClipboardBytes(uint32_t format, const void* data, uint64_t count);
// The old data of the buffer is freed first; false (buffer unchanged when
// the format is not offered) on failure.
bool GetClipboardBytes(const LClipboardGuard& guard, LByteBuffer* out, const char16_t* formatName);
bool ClipboardHasText();
bool ClipboardHasImage();
// CF_DIBV5, CF_DIB or CF_BITMAP, whichever comes first; 0 for none.
uint32_t GetClipboardImageFormat();
// The offered DIB decoded into the image; a DIB whose header, planes, bit
// count, palette, size (at most 16384 x 16384) or rows do not fit its
// block is refused before it is read.
bool GetClipboardImage(const LClipboardGuard& guard, LImageBuffer* image);
// The clipboard's block of a registered format as bytes (the reader the
// program hands the base library, so it can read "Rich Text Format").
bool ReadClipboardFormatBytes(const char* formatName, LStringA* out);
// Hands that reader to the base library (SetClipboardFormatReader).
void RegisterClipboardReader();
// Colour B on the cells whose column parity equals the row parity, over a
// fill of colour A; cells cut by the edges are drawn partly.
void DrawCheckerboard(LDrawContext& context, int32_t width, int32_t height, int32_t cell, uint32_t colourA,
                      uint32_t colourB);
