// Reading image sequence lists and playing them.
#include "project/clips/ImageList.h"

#include <cmath>
#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/containers/CheckedAlloc.h"
#include "base/files/FileFacts.h"
#include "base/files/FileOps.h"
#include "base/files/Paths.h"
#include "base/formats/SdfFormat.h"
#include "project/ArrayAppend.h"
#include "project/ClipServices.h"

namespace {

constexpr uint64_t kMaxListBytes = 64ull << 20;  // far beyond any real list
// 1000 and 2000 are containers; 1001 and 2001 are looked for only among their children.
constexpr uint16_t kTagHeader = 1000, kTagRate = 1001, kTagNames = 2000, kTagName = 2001;

// A name that stays inside the list's folder: relative, no drive, no "..".
bool IsSafeName(const LStringW& name) {
  const char16_t* s = name.c_str();
  if (!s[0] || s[0] == u'/' || s[0] == u'\\') return false;
  // "C:pic.png" starts with no separator yet would leave the folder, so a letter followed by a
  // colon is refused as well.
  if (((s[0] >= u'A' && s[0] <= u'Z') || (s[0] >= u'a' && s[0] <= u'z')) && s[1] == u':') return false;
  const char16_t* part = s;
  for (const char16_t* p = s;; ++p) {
    if (*p == 0 || *p == u'/' || *p == u'\\') {
      // Whole components are compared: "x/../y" is refused, while "a..b.png" passes because its
      // component is longer than two characters.
      if (p - part == 2 && part[0] == u'.' && part[1] == u'.') return false;
      if (*p == 0) break;
      part = p + 1;
    }
  }
  return true;
}

struct LChunk {
  uint16_t tag, type;
  // The offset counts from the start of the file's bytes, not from the enclosing chunk.
  uint64_t offset, length;  // of the body
};

// The chunk at offset within [offset, end); false when it does not fit.
bool ChunkAt(const uint8_t* bytes, uint64_t offset, uint64_t end, LChunk* chunk) {
  // The order of the two tests matters: the unsigned subtraction would wrap if offset lay past
  // end.
  if (end < offset || end - offset < kSdfChunkHeaderSize) return false;
  chunk->tag = LoadLE16(bytes + offset);
  chunk->type = LoadLE16(bytes + offset + 2);
  chunk->length = LoadLE64(bytes + offset + 4);
  chunk->offset = offset + kSdfChunkHeaderSize;
  // The length comes from the file and may be any 64-bit value, so it is compared with the room
  // left instead of being added to the offset, where it could overflow.
  return chunk->length <= end - chunk->offset;
}

// The children of [offset, end) in order; false when one does not fit.
template <typename Visit>
bool ForEachChunk(const uint8_t* bytes, uint64_t offset, uint64_t end, Visit visit) {
  // Each step moves past at least one chunk header, so the loop ends even when the chunks have
  // empty bodies. A visitor that returns false stops the walk, and the failure passes up through
  // the nested walks to ParseList.
  while (offset < end) {
    LChunk c;
    if (!ChunkAt(bytes, offset, end, &c)) return false;
    if (!visit(c)) return false;
    offset = c.offset + c.length;
  }
  return true;
}

// Checks the file header, then walks the root chunk's children and, inside the two known
// containers, their children. Chunks with other tags are skipped, but one that does not fit its
// parent fails the whole list. Names are appended in file order, which is the playing order.
bool ParseList(const uint8_t* bytes, uint64_t size, bool strict, LImageList* list) {
  if (size < kSdfFileHeaderSize + kSdfChunkHeaderSize || LoadLE32(bytes) != kSdfMagic) return false;
  if (strict && (LoadLE16(bytes + 4) != kSdfVersion || LoadLE32(bytes + 6) != kSdfKindImageSequence)) return false;
  LChunk root;
  if (!ChunkAt(bytes, kSdfFileHeaderSize, size, &root) || root.tag != 0 || root.type != 0) return false;
  return ForEachChunk(bytes, root.offset, root.offset + root.length, [&](const LChunk& c) {
    if (c.tag == kTagHeader)
      return ForEachChunk(bytes, c.offset, c.offset + c.length, [&](const LChunk& v) {
        if (v.tag == kTagRate && v.length >= 8) {
          const uint64_t bits = LoadLE64(bytes + v.offset);
          double rate = 0;
          memcpy(&rate, &bits, sizeof rate);
          // Zero, negative, infinite and NaN rates are passed over, so the 30 set by ReadImageList
          // stays. The frame source divides by this rate and needs it to be above zero.
          if (rate > 0 && std::isfinite(rate)) list->frameRate = rate;
        }
        return true;
      });
    if (c.tag == kTagNames)
      return ForEachChunk(bytes, c.offset, c.offset + c.length, [&](const LChunk& v) {
        if (v.tag != kTagName) return true;
        // The last byte is the terminator.
        LStringA utf8;
        // A body of 0 or 1 bytes leaves the name empty, which IsSafeName refuses, and with it the
        // whole list.
        if (v.length > 1) utf8.Append(reinterpret_cast<const char*>(bytes + v.offset), v.length - 1);
        utf8.Terminate();
        LStringW name;
        name.SetUtf8(utf8.c_str());
        if (!IsSafeName(name)) return false;
        return AppendToArray(list->names, name);
      });
    return true;
  });
}

class LImageListFileSource : public LFrameSource {
 public:
  // Moves the folder and names out of the caller's list, so that list must not be used afterwards.
  LImageListFileSource(LImageList& taken, const LImageFormat& output) {
    list.frameRate = taken.frameRate;
    list.folder = std::move(taken.folder);
    list.names = std::move(taken.names);
    format.image = output;
    format.frameRate = list.frameRate;
    // In milliseconds: 90 pictures at 30 per second give 3000.
    length = static_cast<int64_t>(static_cast<double>(list.names.used) * 1000.0 / list.frameRate);
  }
  // Returns false when cancelled, past the last picture, or when fitting or converting fails. A
  // picture that cannot be loaded does not end the sequence: the frame's buffer is left as it came
  // in, and the time and position still advance.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t) override {
    if (sink.IsCancelled() || next >= list.names.used) return false;
    LStringW path;
    ImageListEntryPath(list, next, &path);
    LImageBuffer picture;
    if (LoadImageFile(&picture, path.c_str(), 3000) && picture.IsValid()) {
      if (!Place(picture)) return false;
      // Conversion comes after Place, so the scaling and the bars are done in the picture's own
      // pixel format.
      if (picture.format != format.image.format) {
        LImageBuffer converted;
        converted.Allocate(LImageFormat(format.image.format, picture.width, picture.height));
        if (!converted.ConvertFrom(picture)) return false;
        picture.MoveFrom(converted);
      }
      frame.buffer.MoveFrom(picture);
    }
    // Computed from the index rather than summed up, so rounding does not accumulate: at 30 per
    // second picture 1 is at 33 ms and picture 3 at 100 ms.
    frame.time = static_cast<int64_t>(static_cast<double>(next) * 1000.0 / list.frameRate);
    ++next;
    return true;
  }
  bool Seek(int64_t timeMs) override {
    const double index = static_cast<double>(timeMs) * list.frameRate / 1000.0;
    // Times of zero or less go to the first picture. An index past the end is accepted here, and
    // the next ReadFrame returns false.
    next = index > 0 ? static_cast<uint64_t>(index) : 0;
    return true;
  }

 private:
  // Fits the picture into the output with black bars.
  bool Place(LImageBuffer& picture) {
    const int32_t W = format.image.width, H = format.image.height;
    if (W <= 0 || H <= 0 || (picture.width == W && picture.height == H)) return true;
    // The wider of the two shapes decides which side is shortened. A 1000 by 1000 picture in 1920
    // by 1080 has r = 1, below 1.78, so the height stays 1080 and fw becomes 1080.
    const double r = static_cast<double>(picture.width) / picture.height;
    int32_t fw = W, fh = H;
    if (static_cast<double>(W) / H > r)
      fw = std::max<int32_t>(1, static_cast<int32_t>(std::floor(r * H + 0.5)));
    else
      fh = std::max<int32_t>(1, static_cast<int32_t>(std::floor(W / r + 0.5)));
    // Bytes per pixel, needed to clear and copy rows below. Formats not listed cannot be boxed and
    // make ReadFrame fail.
    int32_t bpp = 0;
    switch (picture.format) {
      case kPixelBgra32: case kPixelRgba32: bpp = 4; break;
      case kPixelBgr24: bpp = 3; break;
      case kPixelRgb565: case kPixelArgb1555: bpp = 2; break;
      default: return false;
    }
    LImageBuffer scaled;
    if (!ScaleImage(picture, fw, fh, &scaled) || !scaled.GetBits()) return false;
    // The shapes match, so the scaled picture fills the output and needs no bars.
    if (fw == W && fh == H) {
      picture.MoveFrom(scaled);
      return true;
    }
    LImageBuffer boxed;
    boxed.Allocate(LImageFormat(picture.format, W, H));
    uint8_t* out = boxed.GetBits();
    if (!out) return false;
    // The new buffer is cleared before the picture is copied in; what stays uncovered forms the
    // bars, with every channel zero, alpha included.
    for (int32_t y = 0; y < H; ++y) memset(out + static_cast<uint64_t>(y) * boxed.stride0, 0, static_cast<size_t>(W) * bpp);
    // Centred: 1920 wide with fw 1080 leaves 420 on the left. An odd remainder puts the extra
    // pixel on the right or at the bottom.
    const int32_t left = (W - fw) / 2, top = (H - fh) / 2;
    const uint8_t* in = scaled.GetBits();
    for (int32_t y = 0; y < fh; ++y)
      memcpy(out + static_cast<uint64_t>(y + top) * boxed.stride0 + static_cast<uint64_t>(left) * bpp,
             in + static_cast<uint64_t>(y) * scaled.stride0, static_cast<size_t>(fw) * bpp);
    picture.MoveFrom(boxed);
    return true;
  }

  LImageList list;
  uint64_t next = 0;
};

}  // namespace

// Resets the rate and names first, so nothing from an earlier read survives; after a failure the
// names are empty, even if some had been parsed already.
bool ReadImageList(const char16_t* path, bool strict, LImageList* list) {
  list->frameRate = 30.0;
  list->names.used = 0;
  const uint64_t size = GetFileSizeByName(path);
  // The upper limit also keeps the size within the 32 bits that ReadWholeFile is given.
  if (size == 0 || size > kMaxListBytes) return false;
  auto* bytes = static_cast<uint8_t*>(CheckedMalloc(size));
  if (!bytes) return false;
  const bool ok = ReadWholeFile(path, bytes, static_cast<uint32_t>(size)) && ParseList(bytes, size, strict, list);
  CheckedFree(bytes);
  if (!ok) {
    list->names.used = 0;
    return false;
  }
  // The folder: the path up to its last separator.
  uint64_t cut = 0;
  // One past the last separator, so the folder keeps it: "a/b.isq" gives cut 2 and the folder
  // "a/".
  for (uint64_t i = 0; path[i]; ++i)
    if (path[i] == u'/' || path[i] == u'\\') cut = i + 1;
  list->folder.AssignMid(path, cut, 0, cut);
  return true;
}

void ImageListEntryPath(const LImageList& list, uint64_t index, LStringW* path) {
  path->Assign(list.folder.c_str());
  if (path->length == 0 || (path->data[path->length - 1] != u'/' && path->data[path->length - 1] != u'\\'))
    path->Append(u"/");
  path->Append(list.names[index].c_str());
  if (path->length > kMaxPathLength) {
    path->length = kMaxPathLength;
    path->Terminate();
  }
}

LFrameSourcePtr OpenImageListSource(const char16_t* path, const LImageFormat& format) {
  LImageList list;
  if (!ReadImageList(path, false, &list)) return LFrameSourcePtr();
  return LFrameSourcePtr(CheckedNew<LImageListFileSource>(list, format));
}
