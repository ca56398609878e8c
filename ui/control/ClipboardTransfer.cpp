/*
 * Carries bytes and images between the clipboard and the program, and paints a two-colour
 * checkerboard. GetClipboardBytes and GetClipboardImage need the clipboard already open through a
 * guard, while ReadClipboardFormatBytes opens and closes it itself, which lets it serve as a
 * registered callback. An image block is copied out, its header is checked against the block's
 * real size, and only then does it go to the decoder.
 */
#include "ui/control/ClipboardTransfer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/bytes/ByteBuffer.h"
#include "base/bytes/MemoryStreams.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "base/system/RegistryHelpers.h"
#include "base/text/Strings.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/BmpReader.h"
#include "platform/Clipboard.h"
#include "ui/draw/DrawContext.h"

namespace {

constexpr int32_t kLargestClipboardImage = 16384;

// The priority query answers 0 for an empty clipboard and -1 when it holds none of the formats
// asked for.
bool Offered(int32_t format) { return format != 0 && format != -1; }

// The top byte is widened to unsigned before the shift, as a value of 128 or more would run into
// the sign bit of an int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Whether the DIB's header describes something its block can hold.
bool DibFitsBlock(const std::vector<uint8_t>& block) {
  // The fields read below lie within the first 40 bytes, so this test has to come before them.
  if (block.size() < 40) return false;
  uint32_t headerSize = Le32(block.data());
  if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124) return false;
  if (headerSize > block.size()) return false;
  int32_t width = static_cast<int32_t>(Le32(block.data() + 4));
  int32_t height = static_cast<int32_t>(Le32(block.data() + 8));
  uint16_t planes = static_cast<uint16_t>(block[12] | block[13] << 8);
  uint16_t bits = static_cast<uint16_t>(block[14] | block[15] << 8);
  uint32_t compression = Le32(block.data() + 16);
  uint32_t used = Le32(block.data() + 32);
  // A negative height means rows stored top down. INT32_MIN is refused because it has no positive
  // counterpart in 32 bits.
  if (planes != 1 || width <= 0 || height == 0 || height == INT32_MIN) return false;
  int64_t rows = height < 0 ? -int64_t{height} : height;
  // With both sides at the limit and 32 bits a pixel, the pixels take 16384 x 65536 bytes = 1 GiB,
  // so the 64-bit sums below cannot overflow.
  if (width > kLargestClipboardImage || rows > kLargestClipboardImage) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // Up to 8 bits, a count of 0 means the full table: 256 entries, or 1024 bytes, at 8 bits.
  uint64_t palette = bits <= 8 ? (used ? used : 1u << bits) : used;
  if (bits <= 8 && palette > (1u << bits)) return false;
  // With bit-field compression a 40-byte header is followed by three 4-byte masks; the longer
  // headers hold the masks themselves.
  uint64_t tables = headerSize + palette * 4 + (headerSize == 40 && compression == 3 ? 12 : 0);
  if (tables > block.size()) return false;
  // Run-length pixels have no fixed size; their decoder bounds its reads.
  if (compression == 1 || compression == 2) return true;
  if (compression != 0 && compression != 3 && compression != 6) return false;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits and take 16 bytes.
  uint64_t stride = ((uint64_t{static_cast<uint32_t>(width)} * bits + 31) / 32) * 4;
  return tables + stride * static_cast<uint64_t>(rows) <= block.size();
}

}  // namespace

bool SetClipboardBytes(uint32_t format, const void* data, uint64_t count) {
  if (format == 0 || !data || count == 0) return false;
  return PlatformSetClipboardData(format, data, count);
}

bool GetClipboardBytes(const LClipboardGuard& guard, LByteBuffer* out, const char16_t* formatName) {
  if (!guard.open || !out || PlatformCountClipboardFormats() == 0) return false;
  uint32_t format = PlatformRegisterClipboardFormat(formatName);
  // Asked about a single format, the query returns that format itself when it is on offer.
  if (format == 0 || PlatformGetPriorityClipboardFormat(&format, 1) != static_cast<int32_t>(format)) return false;
  std::vector<uint8_t> block;
  if (!PlatformGetClipboardData(format, &block)) return false;
  // The old contents go only once the new block has been read, so a failed read leaves the buffer
  // as it was. The fields are zeroed before allocating, so a failed allocation leaves an empty
  // buffer and no dangling pointer.
  CheckedFree(out->data);
  out->data = nullptr;
  out->used = out->allocated = out->position = out->highWater = 0;
  auto* data = static_cast<uint8_t*>(block.empty() ? nullptr : AllocIfMemoryAvailable(block.size()));
  if (!data && !block.empty()) return false;
  if (data) std::memcpy(data, block.data(), block.size());
  out->data = data;
  out->used = out->allocated = block.size();
  return true;
}

bool ClipboardHasText() {
  if (PlatformCountClipboardFormats() == 0) return false;
  const uint32_t formats[] = {CF_UNICODETEXT, CF_TEXT};
  return Offered(PlatformGetPriorityClipboardFormat(formats, 2));
}

uint32_t GetClipboardImageFormat() {
  if (PlatformCountClipboardFormats() == 0) return 0;
  const uint32_t formats[] = {CF_DIBV5, CF_DIB, CF_BITMAP};
  int32_t found = PlatformGetPriorityClipboardFormat(formats, 3);
  // Both 0 and -1 are turned into 0 here; the formats asked for have numbers above 1.
  return found > 1 ? static_cast<uint32_t>(found) : 0;
}

bool ClipboardHasImage() { return GetClipboardImageFormat() != 0; }

bool GetClipboardImage(const LClipboardGuard& guard, LImageBuffer* image) {
  if (!guard.open || !image || !ClipboardHasImage()) return false;
  uint32_t format = GetClipboardImageFormat();
  // A bitmap handle is no block of memory.
  if (format == CF_BITMAP) return false;
  std::vector<uint8_t> block;
  if (!PlatformGetClipboardData(format, &block) || block.empty() || !DibFitsBlock(block)) return false;
  auto* stream = new LMemoryReadStream(block.data(), block.size());
  LSilentProgressSink sink;
  LDibDecodeRequest request{stream, 0, image, 0};
  bool ok = DecodeDib(sink, request) != 2;
  // The stream is let go while the block it was built on still exists.
  stream->Release();
  return ok;
}

bool ReadClipboardFormatBytes(const char* formatName, LStringA* out) {
  if (!formatName || !out) return false;
  uint32_t format = PlatformRegisterClipboardFormat(formatName);
  if (format == 0 || !PlatformOpenClipboard(0)) return false;
  std::vector<uint8_t> block;
  bool ok = PlatformGetClipboardData(format, &block);
  // Closed before the result is looked at, so a failed read does not leave the clipboard locked
  // for other programs.
  PlatformCloseClipboard();
  if (!ok) return false;
  out->Clear();
  out->AppendN(reinterpret_cast<const char*>(block.data()), block.size());
  out->Terminate();
  return true;
}

void RegisterClipboardReader() { SetClipboardFormatReader(&ReadClipboardFormatBytes); }

void DrawCheckerboard(LDrawContext& context, int32_t width, int32_t height, int32_t cell, uint32_t colourA,
                      uint32_t colourB) {
  context.FillRectGdi(colourA, 0, 0, width, height);
  // A cell size of 0 would divide by zero below; the area then stays plain colourA.
  if (cell <= 0) return;
  for (int32_t i = 0; i <= height / cell; ++i) {
    // Row i starts at column i % 2 and skips every other cell, which gives the diagonal pattern.
    // The bounds include a cut-off last cell: a width of 20 with cells of 8 ends in one 4 wide,
    // while a width of 16 gives 0 there and is skipped.
    for (int32_t j = i % 2; j <= width / cell; j += 2) {
      int32_t w = std::min(cell, width - cell * j), h = std::min(cell, height - cell * i);
      if (w > 0 && h > 0) context.FillRectGdi(colourB, cell * j, cell * i, w, h);
    }
  }
}
