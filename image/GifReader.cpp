// The GIF reader: scans the whole block structure of a GIF 87a or 89a file
// and draws its first image onto a transparent canvas of the logical
// screen's size, as BGRA32.
#include <cstring>
#include <new>

#include "base/bytes/ByteStream.h"
#include "base/bytes/LzwCoder.h"
#include "base/bytes/MemoryWriter.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/FormatCodecs.h"

namespace {

// The last control block read before an image; present stays false when there was none.
struct LGifControlBlock {
  bool present = false;
  uint8_t flags = 0;
  uint16_t delay = 0;
  uint8_t transparentIndex = 0;
};

struct LGifFrame {
  uint16_t left = 0, top = 0, width = 0, height = 0;
  uint8_t flags = 0;
  uint8_t localTable[768] = {};
  // Zero means the image has no colour table of its own, and the global one is used.
  uint32_t localEntries = 0;
  uint8_t minimumCodeSize = 0;
  LStringA data;  // the joined sub-blocks, kept for the first image only
  LGifControlBlock control;
};

// Holds the result of the scan, from which ComposeGifFirstFrame draws afterwards. A control block
// waits in pending until an image descriptor follows and copies it.
struct LGifReader {
  LByteStream* stream;
  int32_t version = 0;
  uint16_t screenWidth = 0, screenHeight = 0;
  uint8_t flags = 0, backgroundIndex = 0, aspect = 0;
  uint8_t globalTable[768] = {};
  uint32_t globalEntries = 0;
  LGifFrame first;
  uint32_t frameCount = 0;
  LGifControlBlock pending;

  bool Read(void* out, uint64_t n) { return ReadStreamBytes(stream, out, n); }
  // The data sub-blocks up to the zero length byte, appended to keep when
  // given; false on a short read or cancel (cancelled set).
  int ReadSubBlocks(LProgressSink& sink, LStringA* keep) {
    for (;;) {
      // Cancel is polled only when data is kept, so calls that merely skip can return just 0 or 2;
      // the extension branches of ScanGifFile rely on that.
      if (keep && sink.IsCancelled()) return 1;
      uint8_t length;
      if (!Read(&length, 1)) return 2;
      if (length == 0) return 0;
      uint8_t block[255];
      if (!Read(block, length)) return 2;
      if (keep) {
        // Reserving may move the buffer, so the write address is worked out only afterwards.
        if (!keep->Reserve(keep->length + length + 1)) return 2;
        std::memcpy(keep->data + keep->length, block, length);
        keep->length += length;
      }
    }
  }
};

bool EqualNoCase(const uint8_t* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    uint8_t c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
    uint8_t d = static_cast<uint8_t>(b[i]);
    if (d >= 'a' && d <= 'z') d = static_cast<uint8_t>(d - 32);
    if (c != d) return false;
  }
  return true;
}

// Walks the file block by block up to the trailer, keeping only the first image but parsing the
// later ones too, so damage in a later block fails the whole file. An unknown block kind or
// extension label also returns 2.
int ScanGifFile(LGifReader& r, LProgressSink& sink) {
  uint8_t head[13];
  if (!r.Read(head, 13)) return 2;
  if (!EqualNoCase(head, "GIF", 3)) return 2;
  if (EqualNoCase(head + 3, "87a", 3)) r.version = 1;
  else if (EqualNoCase(head + 3, "89a", 3)) r.version = 2;
  else return 2;
  r.screenWidth = static_cast<uint16_t>(head[6] | (head[7] << 8));
  r.screenHeight = static_cast<uint16_t>(head[8] | (head[9] << 8));
  r.flags = head[10];
  r.backgroundIndex = head[11];
  r.aspect = head[12];
  if (r.flags & 0x80) {
    // The low three bits give 2 to 256 entries; at 256 the 768 bytes fill the table exactly.
    r.globalEntries = 2u << (r.flags & 7);
    if (!r.Read(r.globalTable, r.globalEntries * 3)) return 2;
  }
  uint64_t size = StreamSize(r.stream);
  for (;;) {
    if (sink.IsCancelled()) return 1;
    uint8_t kind;
    // A file that ends without a trailer is accepted once one image is complete; an end inside a
    // block still fails.
    if (!r.Read(&kind, 1)) return r.frameCount > 0 ? 0 : 2;
    // This succeeds even with no image read; ComposeGifFirstFrame rejects that case.
    if (kind == 0x3B) return 0;
    if (kind == 0x2C) {
      // Later images are read into this throwaway frame to keep the stream in step with the block
      // structure.
      LGifFrame scratch;
      LGifFrame& frame = r.frameCount == 0 ? r.first : scratch;
      uint8_t d[9];
      if (!r.Read(d, 9)) return 2;
      frame.left = static_cast<uint16_t>(d[0] | (d[1] << 8));
      frame.top = static_cast<uint16_t>(d[2] | (d[3] << 8));
      frame.width = static_cast<uint16_t>(d[4] | (d[5] << 8));
      frame.height = static_cast<uint16_t>(d[6] | (d[7] << 8));
      frame.flags = d[8];
      if (frame.flags & 0x80) {
        frame.localEntries = 2u << (frame.flags & 7);
        if (!r.Read(frame.localTable, frame.localEntries * 3)) return 2;
      }
      if (!r.Read(&frame.minimumCodeSize, 1)) return 2;
      int result = r.ReadSubBlocks(sink, r.frameCount == 0 ? &frame.data : nullptr);
      if (result != 0) return result;
      frame.control = r.pending;
      // Counted only after the sub-blocks are complete, since the choice of frame and of keeping
      // data above depends on the count still being zero.
      ++r.frameCount;
      (void)size;
      continue;
    }
    if (kind != 0x21) return 2;
    uint8_t label;
    if (!r.Read(&label, 1)) return 2;
    uint8_t block[13];
    if (label == 0xF9) {
      // The six bytes are the size 4, flags, a two-byte delay, the transparent index and the zero
      // terminator, so no sub-blocks remain to be skipped.
      if (!r.Read(block, 6) || block[0] != 4 || block[5] != 0) return 2;
      r.pending = {true, block[1], static_cast<uint16_t>(block[2] | (block[3] << 8)), block[4]};
    } else if (label == 0xFE) {
      if (r.ReadSubBlocks(sink, nullptr) != 0) return 2;
    } else if (label == 0x01 || label == 0xFF) {
      // Plain text has a 12-byte header and an application extension 11; with the length byte in
      // front, the larger just fits the 13-byte block.
      uint8_t expected = label == 0x01 ? 12 : 11;
      if (!r.Read(block, 1) || block[0] != expected || !r.Read(block + 1, expected)) return 2;
      if (r.ReadSubBlocks(sink, nullptr) != 0) return 2;
    } else {
      return 2;
    }
  }
}

// The index rows of the first image, width x height bytes.
int DecodeGifImageData(LGifFrame& frame, LProgressSink& sink, LStringA& indexes) {
  if (frame.minimumCodeSize < 2 || frame.minimumCodeSize > 8) return 2;
  if (sink.IsCancelled()) return 1;
  uint64_t needed = uint64_t{frame.width} * frame.height;
  // A minimum code size of 8 gives 9, 257 and 256: the first code width, the end code and the
  // clear code of GIF's LZW.
  LLzwCoder coder{frame.minimumCodeSize + 1, (1 << frame.minimumCodeSize) + 1, 1 << frame.minimumCodeSize, 0};
  coder.outputLimit = needed;  // extra codes are never unpacked
  LMemoryWriter writer(&indexes);
  int result = coder.Decode(nullptr, reinterpret_cast<const uint8_t*>(frame.data.data), frame.data.length, &writer,
                            nullptr);
  if (result != 0) return result;
  // Too few indexes fail the image, which lets ComposeGifFirstFrame read every row without
  // checking the buffer's length.
  return writer.position >= needed ? 0 : 2;
}

// Maps a displayed row to its place in an interlaced file, which stores rows 0, 8, 16..., then 4,
// 12..., then 2, 6, 10..., then the odd ones. With height 10 the first three passes hold 2, 1 and
// 2 rows, so row 5 is stored at 2 + 1 + 2 + 5 / 2 = 7.
uint32_t FrameRowIndex(uint32_t r, uint32_t height) {
  uint32_t pass1 = (height + 7) / 8, pass2 = (height + 3) / 8, pass3 = (height + 1) / 4;
  if (r % 8 == 0) return r / 8;
  if (r % 8 == 4) return pass1 + r / 8;
  if (r % 4 == 2) return pass1 + pass2 + r / 4;
  return pass1 + pass2 + pass3 + r / 2;
}

int ComposeGifFirstFrame(LGifReader& r, LProgressSink& sink, LImageBuffer& target, int32_t& bitDepth) {
  if (r.frameCount == 0) return 2;
  // The canvas takes the logical screen's size, which a tiny file can claim to be huge, so it is
  // tested against the file size before allocation.
  if (!FitsCompressedData(r.screenWidth, r.screenHeight, StreamSize(r.stream))) return 2;
  if (!AllocateDecodeTarget(target, kPixelBgra32, r.screenWidth, r.screenHeight)) return 2;
  if (sink.IsCancelled()) return 1;
  // White with zero alpha, unless the background index lies inside the global table. That colour
  // is then used, swapped from RGB to BGR, and stays fully transparent.
  uint8_t back[4] = {255, 255, 255, 0};
  if (r.globalEntries && r.backgroundIndex < r.globalEntries) {
    const uint8_t* c = r.globalTable + r.backgroundIndex * 3;
    back[0] = c[2];
    back[1] = c[1];
    back[2] = c[0];
  }
  target.FillColor(back);
  if (sink.IsCancelled()) return 1;
  LGifFrame& frame = r.first;
  const uint8_t* table = frame.localEntries ? frame.localTable : r.globalEntries ? r.globalTable : nullptr;
  uint32_t entries = frame.localEntries ? frame.localEntries : r.globalEntries;
  bitDepth = 0;
  if (table) {
    // Counts the bits the highest index needs: 256 entries give 8, 2 entries give 1. Without a
    // table the depth stays 0.
    bitDepth = 1;
    while ((entries - 1) >> bitDepth) ++bitDepth;
  }
  LStringA indexes;
  LSubProgressSink step(&sink, 0.0, 0.5);
  int result = DecodeGifImageData(frame, step, indexes);
  if (result != 0) return result;
  if (sink.IsCancelled()) return 1;
  // An index byte can never equal -1, so that value turns the transparency test off.
  int32_t transparent = frame.control.present && (frame.control.flags & 1) ? frame.control.transparentIndex : -1;
  bool interlaced = (frame.flags & 0x40) != 0;
  const uint8_t* index = reinterpret_cast<const uint8_t*>(indexes.data);
  uint8_t* bits = target.GetBits();
  // The sums are made in 32 bits, as left plus width or top plus height can pass 65535. Parts of
  // the image beyond the screen are clipped.
  for (uint32_t y = frame.top; y < uint32_t{frame.top} + frame.height && y < r.screenHeight; ++y) {
    uint32_t row = y - frame.top;
    uint32_t stored = interlaced ? FrameRowIndex(row, frame.height) : row;
    // Steps by the full frame width, not the clipped one, because the hidden columns are stored as
    // well.
    const uint8_t* in = index + uint64_t{stored} * frame.width;
    uint8_t* out = bits + target.stride0 * y;
    for (uint32_t x = frame.left; x < uint32_t{frame.left} + frame.width && x < r.screenWidth; ++x) {
      uint8_t i = in[x - frame.left];
      // Leaves the transparent background from the fill in place.
      if (i == transparent) continue;
      uint8_t* p = out + uint64_t{x} * 4;
      // An index past the table reads as black.
      if (table && i < entries) {
        p[0] = table[i * 3 + 2];
        p[1] = table[i * 3 + 1];
        p[2] = table[i * 3];
      } else {
        p[0] = p[1] = p[2] = 0;
      }
      p[3] = 255;
    }
  }
  sink.SetProgress(1.0);
  return 0;
}

}  // namespace

// The reader carries several 768-byte tables and is put on the heap. Once it is allocated each
// path runs to the delete, so new steps should set result instead of returning. After a failure or
// cancel the target may already be allocated and partly drawn.
int DecodeGifImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"GIF");
  LGifReader* reader = new (std::nothrow) LGifReader{request.stream};
  if (!reader) return 2;
  LSubProgressSink scan(&sink, 0.0, 0.5);
  int result = ScanGifFile(*reader, scan);
  if (result == 0) {
    sink.SetProgress(0.5);
    if (sink.IsCancelled()) result = 1;
  }
  if (result == 0) {
    LSubProgressSink compose(&sink, 0.5, 0.5);
    result = ComposeGifFirstFrame(*reader, compose, *request.target, request.sourceBitDepth);
    if (result == 0) sink.SetProgress(1.0);
  }
  delete reader;
  return result;
}
