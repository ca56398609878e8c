// Camera RAW development through LibRaw: the whole file from memory, our
// development settings set through LibRaw's own parameters, cancel carried
// by its progress handler, the processed 8-bit RGB picture copied into a
// BGR24 target.
#include <libraw/libraw.h>

#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/formats/RawFormats.h"
#include "platform/NativePath.h"

namespace {

// LibRaw stops at its next stage when this answers non-zero.
int RawProgress(void* data, enum LibRaw_progress, int, int) {
  return static_cast<LProgressSink*>(data)->IsCancelled() ? 1 : 0;
}

// Automatic and camera white balance, the camera's colour matrix, sRGB,
// AHD interpolation, no automatic brightening, 8 bits per sample.
void SetDevelopment(libraw_data_t& raw) {
  libraw_output_params_t& p = raw.params;
  p.use_auto_wb = 1;
  p.use_camera_wb = 1;
  p.use_camera_matrix = 1;
  p.output_color = 1;
  p.user_qual = 3;
  p.no_auto_bright = 1;
  p.output_bps = 8;
}

class LLibRawSession {
 public:
  LLibRawSession() : raw_(libraw_init(0)) {}
  ~LLibRawSession() {
    if (image_) libraw_dcraw_clear_mem(image_);
    if (raw_) libraw_close(raw_);
  }
  LLibRawSession(const LLibRawSession&) = delete;
  LLibRawSession& operator=(const LLibRawSession&) = delete;

  int Develop(LProgressSink& sink, const LStringA& data, LImageBuffer& target);

 private:
  // A LibRaw step: 1 when the user cancelled (through the handler or at
  // this test), 2 when it failed.
  static int Step(LProgressSink& sink, double fraction, int status) {
    if (status == LIBRAW_CANCELLED_BY_CALLBACK || sink.IsCancelled()) return 1;
    if (status != LIBRAW_SUCCESS) return 2;
    sink.SetProgress(fraction);
    return 0;
  }

  libraw_data_t* raw_;
  libraw_processed_image_t* image_ = nullptr;
};

int LLibRawSession::Develop(LProgressSink& sink, const LStringA& data, LImageBuffer& target) {
  if (!raw_ || !data.data || data.length == 0) return 2;
  SetDevelopment(*raw_);
  libraw_set_progress_handler(raw_, RawProgress, &sink);
  if (sink.IsCancelled()) return 1;
  int result = Step(sink, 0.2, libraw_open_buffer(raw_, data.data, data.length));
  if (result != 0) return result;
  // The sizes the header announces pass the budget before LibRaw allocates for them.
  const libraw_image_sizes_t& sizes = raw_->sizes;
  if (!FitsPixelBudget(sizes.raw_width, sizes.raw_height) || !FitsPixelBudget(int64_t{sizes.width} * 2, sizes.height))
    return 2;
  if ((result = Step(sink, 0.35, libraw_unpack(raw_))) != 0) return result;
  if ((result = Step(sink, 0.6, libraw_dcraw_process(raw_))) != 0) return result;
  int error = 0;
  image_ = libraw_dcraw_make_mem_image(raw_, &error);
  if (!image_) return 2;
  if (sink.IsCancelled()) return 1;
  const libraw_processed_image_t& image = *image_;
  uint64_t rowBytes = uint64_t{image.width} * 3;
  if (image.type != LIBRAW_IMAGE_BITMAP || image.colors != 3 || image.bits != 8 ||
      image.data_size < rowBytes * image.height || !AllocateDecodeTarget(target, kPixelBgr24, image.width, image.height))
    return 2;
  uint8_t* bits = target.GetBits();
  LProgressSteps steps(sink);
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* in = image.data + rowBytes * y;
    uint8_t* out = bits + target.stride0 * y;
    for (uint32_t x = 0; x < image.width; ++x) {
      out[x * 3 + 0] = in[x * 3 + 2];
      out[x * 3 + 1] = in[x * 3 + 1];
      out[x * 3 + 2] = in[x * 3 + 0];
    }
    if (!steps.Report(0.7 + 0.3 * (y + 1) / image.height)) return 1;
  }
  return 0;
}

}  // namespace

int DevelopRawImage(LProgressSink& sink, LImageCodecRequest& request) {
  LStringA data;
  if (!ReadStreamRest(request.stream, data)) return 2;
  LLibRawSession session;
  int result = session.Develop(sink, data, *request.target);
  if (result == 0) request.sourceBitDepth = 24;
  return result;
}

int DecodeRawImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"RAW");
  return DevelopRawImage(sink, request);
}

int GetRawImageSize(LProgressSink& sink, const char16_t* path, int32_t* width, int32_t* height, uint64_t* rawCount) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (rawCount) *rawCount = 0;
  if (sink.IsCancelled()) return 1;
  if (!path) return 2;
  LNativePath native(path);
  if (!native.ok()) return 2;
  libraw_data_t* raw = libraw_init(0);
  if (!raw) return sink.IsCancelled() ? 1 : 2;
  // LibRaw 0.20 takes UTF-8 paths through its narrow open.
  bool ok = libraw_open_file(raw, native.c_str()) == LIBRAW_SUCCESS &&
            libraw_adjust_sizes_info_only(raw) == LIBRAW_SUCCESS && libraw_get_iparams(raw);
  if (ok) {
    if (width) *width = libraw_get_iwidth(raw);
    if (height) *height = libraw_get_iheight(raw);
    if (rawCount) *rawCount = libraw_get_iparams(raw)->raw_count;
  }
  libraw_close(raw);
  if (!ok) return 2;
  return sink.IsCancelled() ? 1 : 0;
}
