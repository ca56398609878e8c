// JPEG reading and writing through libjpeg(-turbo)'s own interface, which
// gives the markers (EXIF orientation) and the JFIF density.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "base/bytes/ByteStream.h"
#include "base/containers/CheckedAlloc.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/ExifOrientation.h"
#include "image/FormatCodecs.h"
#include "image/JpegSupport.h"

namespace {

// The manager must stay the first member: libjpeg only knows a pointer to it, and OnJpegError
// casts that pointer back to the whole record to reach the jump buffer.
struct LJpegError {
  jpeg_error_mgr manager;
  jmp_buf escape;
};

// The library does not expect error_exit to return, and its default version ends the process. This
// one jumps back to the setjmp of the running decode or encode, which cleans up and returns 2.
void OnJpegError(j_common_ptr info) { longjmp(reinterpret_cast<LJpegError*>(info->err)->escape, 1); }
// Drops warnings and trace messages, which the default handler could print to stderr.
void OnJpegMessage(j_common_ptr, int) {}

// There are 39.37 inches in a metre, and the fraction is cut off: 72 dpi gives 2834.6 and so 2834.
int32_t DpiToPelsPerMeter(double dpi) { return static_cast<int32_t>(dpi * 39.37007874015748); }

// Only finds markers that jpeg_save_markers asked for before the header was read. Without an Exif
// block the answer is 1, the upright orientation.
int32_t FindExifOrientation(jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
    // APP1 also carries other data such as XMP, so the six-byte signature decides; the length test
    // comes first to keep the comparison inside the marker.
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      return ReadExifOrientation(m->data + 6, m->data_length - 6);
    }
  }
  return 1;
}

// Adobe CMYK files store inverted inks; plain multiplication gives RGB.
void CmykRowToBgr(const uint8_t* cmyk, uint8_t* bgr, int32_t width) {
  for (int32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    // The stored values are inverted, so 255 means no ink. An inverted cyan of 200 with an
    // inverted black of 128 gives a red of 200 * 128 / 255 = 100.
    uint32_t k = cmyk[3];
    bgr[0] = static_cast<uint8_t>(cmyk[2] * k / 255);
    bgr[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
    bgr[2] = static_cast<uint8_t>(cmyk[0] * k / 255);
  }
}

// The body of the decode; the caller owns the library record so that the
// long jump of an error lands where nothing needs destroying.
int DecodeJpegBody(LProgressSink& sink, jpeg_decompress_struct& info, LJpegDecodeOut& out, uint8_t* cmykRow) {
  LImageBuffer& target = *out.target;
  jpeg_read_header(&info, TRUE);
  int32_t components = info.num_components;
  bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  // libjpeg turns YCCK into CMYK but neither of them into RGB, so those files take a detour
  // through CmykRowToBgr; the others are delivered in the target's byte order.
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  // Every 8 x 8 block costs at least one bit of DC code, so a header whose
  // size the data cannot cover is refused before anything is allocated.
  if (uint64_t{info.image_width} * info.image_height > uint64_t{out.dataSize} * 512) return 2;
  if (!AllocateDecodeTarget(target, kPixelBgr24, info.image_width, info.image_height)) return 2;
  if (cmyk) {
    // Kept in the caller's record and not in a local, because after a long jump only
    // DecodeJpegMemory is left to free it.
    out.cmykRow = static_cast<uint8_t*>(CheckedMalloc(uint64_t{info.image_width} * 4));
    if (!out.cmykRow) return 2;
    cmykRow = out.cmykRow;
  }
  jpeg_start_decompress(&info);
  sink.SetProgress(0.0);
  if (sink.IsCancelled()) return 1;
  LProgressSteps steps(sink);
  uint8_t* bits = target.GetBits();
  while (info.output_scanline < info.output_height) {
    // Several rows a call (the decoder's row group) straight into the target.
    JSAMPROW rows[16];
    // Remembered before the read, which advances output_scanline; the CMYK conversion still needs
    // the old row number.
    JDIMENSION first = info.output_scanline;
    // The CMYK scratch holds a single row. Otherwise up to 16 rows are asked for, capped by what
    // is left: at row 96 of 100 the count is 4. The call may deliver fewer, so the loop goes by
    // output_scanline.
    JDIMENSION count = cmyk ? 1 : std::min<JDIMENSION>(16, info.output_height - first);
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = cmyk ? cmykRow : bits + target.stride0 * (first + i);
    if (jpeg_read_scanlines(&info, rows, count) == 0) break;  // short data: the rest stays black
    if (cmyk) CmykRowToBgr(cmykRow, bits + target.stride0 * first, target.width);
    if (!steps.Report(static_cast<double>(info.output_scanline) / info.output_height)) return 1;
  }
  // Must run before jpeg_abort_decompress, which releases the saved markers.
  out.orientation = FindExifOrientation(info);
  // Unit 1 is dots per inch and 2 dots per centimetre, so 118 per centimetre becomes 299.72 dpi.
  // Unit 0 gives only an aspect ratio, and the resolution stays 0.
  if (info.density_unit == 1 || info.density_unit == 2) {
    double scale = info.density_unit == 2 ? 2.54 : 1.0;
    out.xPelsPerMeter = DpiToPelsPerMeter(info.X_density * scale);
    out.yPelsPerMeter = DpiToPelsPerMeter(info.Y_density * scale);
  }
  // Describes the file and not the BGR target: one component gives 8, three give 24 and four give
  // 32.
  out.bitDepth = components * 8;
  // Abort instead of finish, since finishing raises an error when rows are still unread, as after
  // the break for short data.
  jpeg_abort_decompress(&info);
  return 0;
}

}  // namespace

int DecodeJpegMemory(LProgressSink& sink, const uint8_t* data, uint64_t size, LJpegDecodeOut& out) {
  out.target->Reset();
  // jpeg_mem_src takes an unsigned long, which has 32 bits on Windows, so a larger size would be
  // cut.
  if (size == 0 || size > 0xFFFFFFFFu) return 2;
  jpeg_decompress_struct info;
  LJpegError error;
  // Fills in the default handlers, so the two replacements have to be set afterwards.
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  error.manager.emit_message = OnJpegMessage;
  // Cleared before setjmp, so that the error branch never sees a stale pointer from an earlier use
  // of the record.
  out.cmykRow = nullptr;
  if (setjmp(error.escape)) {
    jpeg_destroy_decompress(&info);
    CheckedFree(out.cmykRow);
    out.target->Reset();
    return 2;
  }
  jpeg_create_decompress(&info);
  // Has to precede the header read; otherwise the marker list stays empty and each picture counts
  // as upright. 0xFFFF keeps a marker of any length.
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  // Feeds the size check of DecodeJpegBody: 64 pixels a block times 8 bits a byte is 512, so 1000
  // bytes may claim at most 512000 pixels.
  out.dataSize = size;
  int result = DecodeJpegBody(sink, info, out, nullptr);
  jpeg_destroy_decompress(&info);
  CheckedFree(out.cmykRow);
  if (result != 0) return result;
  ApplyExifOrientation(*out.target, out.orientation);
  SetDecodedResolution(*out.target, out.xPelsPerMeter, out.yPelsPerMeter);
  return 0;
}

int DecodeJpegImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"JPEG");
  LStringA data;
  if (!ReadStreamRest(request.stream, data)) return 2;
  LJpegDecodeOut out{request.target};
  int result = DecodeJpegMemory(sink, reinterpret_cast<const uint8_t*>(data.data), data.length, out);
  if (result == 0) request.sourceBitDepth = out.bitDepth;
  return result;
}

namespace {

// The buffer is allocated by libjpeg with malloc, hence the plain free. Its final address and size
// are only stored by jpeg_finish_compress.
struct LJpegEncodeState {
  unsigned char* output = nullptr;
  unsigned long outputSize = 0;
};

int EncodeJpegBody(LProgressSink& sink, jpeg_compress_struct& info, const LImageBuffer& image, int32_t quality,
                   LJpegEncodeState& state) {
  jpeg_mem_dest(&info, &state.output, &state.outputSize);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  // Rows of 32 bits go in as they are; JPEG has no alpha, so the fourth byte is ignored.
  info.input_components = image.format == kPixelBgr24 ? 3 : 4;
  info.in_color_space = image.format == kPixelBgr24 ? JCS_EXT_BGR : image.format == kPixelBgra32 ? JCS_EXT_BGRA
                                                                                                 : JCS_EXT_BGRX;
  // Needs the input colour space, and resets quality and density, so it belongs after the first
  // and before the other two.
  jpeg_set_defaults(&info);
  // Out-of-range values are clamped: 0 becomes 1 and 150 becomes 100.
  jpeg_set_quality(&info, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  double xdpi, ydpi;
  if (SaveResolutionDpi(image, xdpi, ydpi)) {
    info.density_unit = 1;
    info.X_density = static_cast<UINT16>(xdpi + 0.5);
    info.Y_density = static_cast<UINT16>(ydpi + 0.5);
  }
  jpeg_start_compress(&info, TRUE);
  const uint8_t* bits = ImagePlane(image, 0);
  LProgressSteps steps(sink);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {const_cast<uint8_t*>(bits + image.stride0 * info.next_scanline)};
    jpeg_write_scanlines(&info, rows, 1);
    if (!steps.Report(static_cast<double>(info.next_scanline) / info.image_height)) return 1;
  }
  jpeg_finish_compress(&info);
  return 0;
}

}  // namespace

int EncodeJpegImage(LProgressSink& sink, const LImageBuffer& source, int32_t quality, LByteStream* stream) {
  ShowEncodingText(sink, u"JPEG");
  // Declared outside the branch because image may point at it until the rows are compressed.
  LImageBuffer converted;
  const LImageBuffer* image = &source;
  int32_t f = source.format;
  if (f == kPixelRgb565 || f == kPixelArgb1555) {
    converted.Allocate(LImageFormat(kPixelBgr24, source.width, source.height));
    if (!converted.IsValid() || !converted.ConvertFrom(source)) return 2;
    image = &converted;
  } else if (f != kPixelBgra32 && f != kPixelBgr24 && f != kPixelBgrx32) {
    return 2;
  }
  LImageBuffer& cpu = const_cast<LImageBuffer&>(*image);
  if (!cpu.EnsureCpuMemory()) return 2;
  jpeg_compress_struct info;
  LJpegError error;
  LJpegEncodeState state;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  error.manager.emit_message = OnJpegMessage;
  if (setjmp(error.escape)) {
    jpeg_destroy_compress(&info);
    free(state.output);
    return 2;
  }
  jpeg_create_compress(&info);
  int result = EncodeJpegBody(sink, info, *image, quality, state);
  jpeg_destroy_compress(&info);
  // The stream is touched only after a complete compression, so a cancelled or failed one writes
  // nothing to it.
  if (result == 0) result = WriteEncodedBlock(sink, stream, state.output, state.outputSize);
  free(state.output);
  return result;
}
