/*
 * Converts between one stereo picture and a pair of eye images. SplitStereoFrame chooses by
 * settings.input between cutting a packed frame, separating colour channels and synthesizing a
 * pair; JoinStereoFrame chooses by settings.output between joining, merging channels and copying
 * one eye. From layout 2 up, even numbers take the right image first and odd ones the left, in
 * both directions. Channel work is done in BGRA32 temporaries and converted back where the format
 * differs. After a false result the output buffers may already have been reshaped or partly
 * filled, so their content must not be used.
 */
#include "image/layout/StereoFrames.h"

#include <cstring>

#include "frame/ImageBuffer.h"
#include "frame/ImageScaling.h"
#include "frame/PixelCursor.h"
#include "image/layout/ImageJoins.h"

namespace {

// Channel masks of the anaglyph halves (LImageBuffer::CopyChannels: 1 blue,
// 2 green, 4 red).
constexpr int32_t kRedOnly = 4;
// Blue and green, 1 + 2: together with kRedOnly each colour channel is covered exactly once.
constexpr int32_t kCyanOnly = 3;

bool MakeBgra(LImageBuffer& buffer, int32_t width, int32_t height) {
  buffer.Allocate(LImageFormat(kPixelBgra32, width, height));
  return buffer.IsValid() && buffer.GetBits();
}

// A BGRA32 view of an image: the image itself, or a converted copy.
const LImageBuffer* AsBgra(const LImageBuffer& image, LImageBuffer& copy) {
  // The returned pointer may refer to either argument, so both must outlive its use; copy stays
  // untouched on this path.
  if (image.format == kPixelBgra32) return &image;
  if (!MakeBgra(copy, image.width, image.height) || !copy.ConvertFrom(image)) return nullptr;
  return &copy;
}

// Cuts the frame by copying row bytes, without converting pixels. Layouts 2 and 3 are cut by
// columns, 4 and 5 by rows. Halves round down, so a 1081-row over/under frame gives two images of
// 540 rows and its last row is not used.
bool SplitPacked(LStereoLayout layout, const LImageBuffer& source, LImageBuffer& left, LImageBuffer& right) {
  const bool sideBySide = layout == 2 || layout == 3;
  LImageFormat half = source.Format();
  half.Set(source.format, sideBySide ? source.width / 2 : source.width, sideBySide ? source.height : source.height / 2);
  if (!half.IsValid()) return false;
  const uint64_t pitch = PackedRowBytes(half.format, half.width);
  const uint64_t pitch0 = IsPlanarPixelFormat(half.format) ? static_cast<uint64_t>(half.width) : pitch;
  // Both outputs may be reallocated here, before source is read, so source must be neither of
  // them.
  if (!EnsureImageLike(left, half, pitch0, 0, 0) || !EnsureImageLike(right, half, pitch0, 0, 0)) return false;
  const bool firstIsLeft = layout == 3 || layout == 5;
  LImageBuffer& first = firstIsLeft ? left : right;
  LImageBuffer& second = firstIsLeft ? right : left;
  const uint8_t* from = ImagePlane(source, 0);
  uint8_t* a = first.GetBits();
  uint8_t* b = second.GetBits();
  if (!from || !a || !b) return false;
  // Measuring 4 pixels gives a byte count that is a multiple of 4 for whole-byte pixels, so
  // padding to 4 bytes would not distort the division: BGR24 gives 12 / 4 = 3. The copies then
  // carry pixels only, no row padding.
  const uint64_t rowBytes = IsPlanarPixelFormat(half.format)
                                ? static_cast<uint64_t>(half.width)
                                : static_cast<uint64_t>(half.width) * (PackedRowBytes(half.format, 4) / 4);
  // For a BGRA32 frame 1920 wide, each half has 960 * 4 = 3840 pixel bytes; with a half pitch of
  // 3840 the second one ends at byte 7680, which the source stride must reach.
  if (sideBySide) {
    // The second half starts at the half's packed pitch, as a joined frame
    // lays it out.
    if (pitch0 + rowBytes > source.stride0) return false;
    for (int32_t y = 0; y < half.height; ++y) {
      const uint8_t* row = from + source.stride0 * static_cast<uint64_t>(y);
      std::memcpy(a + first.stride0 * y, row, rowBytes);
      std::memcpy(b + second.stride0 * y, row + pitch0, rowBytes);
    }
  } else {
    // Cutting the copy to the source stride keeps a row from reading into the next one, and past
    // the plane on the last row.
    const uint64_t bytes = rowBytes < source.stride0 ? rowBytes : source.stride0;
    for (int32_t y = 0; y < half.height; ++y) {
      std::memcpy(a + first.stride0 * y, from + source.stride0 * static_cast<uint64_t>(y), bytes);
      std::memcpy(b + second.stride0 * y, from + source.stride0 * static_cast<uint64_t>(y + half.height), bytes);
    }
  }
  return true;
}

// Separates the eyes by colour at full size: layout 7 fills the left image from red and the right
// one from green and blue, layout 6 the other way round.
bool SplitAnaglyph(LStereoLayout layout, const LImageBuffer& source, LImageBuffer& left, LImageBuffer& right) {
  LImageBuffer converted;
  const LImageBuffer* bgra = AsBgra(source, converted);
  if (!bgra) return false;
  LImageBuffer leftBgra;
  LImageBuffer rightBgra;
  if (!MakeBgra(leftBgra, source.width, source.height) || !MakeBgra(rightBgra, source.width, source.height))
    return false;
  (layout == 7 ? leftBgra : rightBgra).CopyChannels(*bgra, kRedOnly);
  (layout == 7 ? rightBgra : leftBgra).CopyChannels(*bgra, kCyanOnly);
  // With a BGRA32 source the temporaries already have the right format and are moved out; any
  // other source has both eyes converted back to its own format and pitches.
  if (source.format == kPixelBgra32) {
    left.MoveFrom(leftBgra);
    right.MoveFrom(rightBgra);
    return true;
  }
  if (!EnsureImageLike(left, source.Format(), source.stride0, source.stride1, source.stride2) ||
      !EnsureImageLike(right, source.Format(), source.stride0, source.stride1, source.stride2))
    return false;
  return left.ConvertFrom(leftBgra) && right.ConvertFrom(rightBgra);
}

// destination = the rectangle x .. x + width of source, full height.
bool CopyColumns(LImageBuffer& destination, LImageBuffer& source, int32_t x, int32_t width) {
  LPixelCursor from;
  InitPixelCursorRect(from, source, x, 0, width, source.height, 0);
  LPixelCursor to;
  InitPixelReadWriteCursor(to, destination, 0);
  // The loop below tests only from, so equal counts are what keeps to from running past its end.
  // The destination must therefore hold exactly as many pixels as the rectangle.
  if (from.count == 0 || from.count != to.count) return false;
  uint8_t colour[4];
  for (; !from.Done(); from.Next(), to.Next()) to.Write(from.Read(colour));
  return true;
}

}  // namespace

const char16_t* GetStereoLayoutName(int32_t index) {
  static const char16_t* const kNames[9] = {u"Disable 3D",
                                            u"",
                                            u"",
                                            u"Side by Side, Right Image First",
                                            u"Side by Side, Left Image First",
                                            u"Over / Under, Right Image Top",
                                            u"Over / Under, Left Image Top",
                                            u"Anaglyph Image, Cyan-Red",
                                            u"Anaglyph Image, Red-Cyan"};
  // The result is never null, and it points to static text that the caller must not free.
  return index >= 0 && index < 9 ? kNames[index] : u"";
}

bool SplitStereoFrame(const LStereoSettings& settings, const LImageBuffer& source, LImageBuffer& left,
                      LImageBuffer& right) {
  if (!source.IsValid()) return false;
  switch (settings.input) {
    case 0:
    // A flat picture serves as both eyes, so the whole parallax comes from the different columns
    // cut out of its widened copies.
    case 1: return SynthesizeStereoPair(settings, source, source, left, right);
    case 2:
    case 3:
    case 4:
    case 5: return SplitPacked(settings.input, source, left, right);
    case 6:
    case 7: return SplitAnaglyph(settings.input, source, left, right);
    default: return false;
  }
}

bool SynthesizeStereoPair(const LStereoSettings& settings, const LImageBuffer& first, const LImageBuffer& second,
                          LImageBuffer& left, LImageBuffer& right) {
  if ((settings.input != 0 && settings.input != 1) || !first.IsValid() || !second.IsValid()) return false;
  const int32_t w = first.width;
  const int32_t h = first.height;
  // For w = 1920 this gives 1939 (1939.2 cut down) and a shift of 19 / 2 = 9: the left eye takes
  // columns 9 to 1928, the right eye 0 to 1919. Below 200 pixels the shift is 0 and both eyes are
  // cut at the same column.
  const int32_t widened = static_cast<int32_t>(w * 0.01 + w);
  const int32_t shift = (widened - w) / 2;
  const uint64_t pitch = PackedRowBytes(first.format, w);
  // Both outputs take their shape from first. They are reshaped, and left is filled, before second
  // is read, so neither output may be one of the inputs.
  if (!EnsureImageLike(left, first.Format(), pitch, 0, 0) || !EnsureImageLike(right, first.Format(), pitch, 0, 0))
    return false;
  LImageFormat wide = first.Format();
  wide.Set(first.format, widened, h);
  LImageBuffer stretched;
  stretched.Allocate(wide);
  if (!stretched.IsValid() || !ScaleImageToSize(stretched, first) || !CopyColumns(left, stretched, shift, w))
    return false;
  stretched.Allocate(wide);
  return stretched.IsValid() && ScaleImageToSize(stretched, second) && CopyColumns(right, stretched, 0, w);
}

bool JoinStereoFrame(const LStereoSettings& settings, LImageBuffer& destination, const LImageBuffer& left,
                     const LImageBuffer& right) {
  // The unsigned cast turns -1, no layout, into a huge number, so one comparison refuses it along
  // with everything above 7.
  if (!left.IsValid() || !right.IsValid() || left.width != right.width || left.height != right.height ||
      left.format != right.format || static_cast<uint32_t>(settings.output) > 7)
    return false;
  switch (settings.output) {
    case 2:
    case 3: {
      LImageFormat joined = left.Format();
      // Adding the strides makes the row long enough for both images whatever their padding: two
      // strides of 3840 give 7680.
      joined.SetWithRowBytes(left.format, left.width * 2, left.height, left.stride0 + right.stride0);
      if (!EnsureImageLike(destination, joined, left.stride0 + right.stride0, left.stride1 + right.stride1,
                           left.stride2 + right.stride2))
        return false;
      if (settings.output == 2)
        JoinSideBySide(destination, right, left);
      else
        JoinSideBySide(destination, left, right);
      // The joins return nothing, so true rests on the checks before them: equal sizes and
      // formats, and a destination shaped to match.
      return true;
    }
    case 4:
    case 5: {
      LImageFormat joined = left.Format();
      // The larger of the two strides is used so that rows of either image fit without being cut.
      joined.SetWithRowBytes(left.format, left.width, left.height * 2,
                             left.stride0 > right.stride0 ? left.stride0 : right.stride0);
      if (!EnsureImageLike(destination, joined, left.stride0 > right.stride0 ? left.stride0 : right.stride0,
                           left.stride1 > right.stride1 ? left.stride1 : right.stride1,
                           left.stride2 > right.stride2 ? left.stride2 : right.stride2))
        return false;
      if (settings.output == 4)
        JoinOverUnder(destination, right, left);
      else
        JoinOverUnder(destination, left, right);
      return true;
    }
    case 6:
    case 7: {
      // first is the eye that gives the red channel, matching the way SplitAnaglyph assigns it for
      // the same layout number.
      const LImageBuffer& first = settings.output == 7 ? left : right;
      const LImageBuffer& second = settings.output == 7 ? right : left;
      LImageBuffer a;
      LImageBuffer b;
      const LImageBuffer* firstBgra = AsBgra(first, a);
      const LImageBuffer* secondBgra = AsBgra(second, b);
      if (!firstBgra || !secondBgra) return false;
      LImageBuffer composed;
      if (!MakeBgra(composed, left.width, left.height)) return false;
      composed.MergeChannels(*firstBgra, *secondBgra);
      // The merge is complete before destination changes. A BGRA32 result is moved into it; other
      // formats are converted back to the format of the inputs.
      if (left.format == kPixelBgra32) {
        destination.MoveFrom(composed);
        return true;
      }
      return EnsureImageLike(destination, left.Format(), left.stride0, left.stride1, left.stride2) &&
             destination.ConvertFrom(composed);
    }
    default: {
      // Only outputs 0 and 1 get here after the range check. One eye is copied and the other is
      // not used, although both had to be valid and alike.
      const LImageBuffer& chosen = settings.output == 0 ? right : left;
      return EnsureImageLike(destination, chosen.Format(), chosen.stride0, chosen.stride1, chosen.stride2) &&
             destination.CopyPixels(chosen);
    }
  }
}
