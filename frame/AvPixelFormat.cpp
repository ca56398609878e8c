#include "frame/AvPixelFormat.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "frame/PixelFormat.h"

// The numbers come from the installed libavutil: they moved between FFmpeg
// releases (BGRA was once 30, which is now 16-bit grey), and a wrong number
// makes the scaler write another layout into our buffers.
int32_t PixelFormatToAv(int32_t format) {
  switch (format) {
    case kPixelBgra32: return AV_PIX_FMT_BGRA;
    case kPixelBgr24: return AV_PIX_FMT_BGR24;
    case kPixelRgb565: return AV_PIX_FMT_RGB565LE;
    case kPixelArgb1555:
    case kPixelRgb555: return AV_PIX_FMT_RGB555LE;
    case kPixelRgba32: return AV_PIX_FMT_RGBA;
    case kPixelRgb24: return AV_PIX_FMT_RGB24;
    case kPixelYuy2: return AV_PIX_FMT_YUYV422;
    case kPixelI420: return AV_PIX_FMT_YUV420P;
    case kPixelI420Full: return AV_PIX_FMT_YUVJ420P;
    case kPixelNv12: return AV_PIX_FMT_NV12;
    default: return -1;
  }
}

int32_t AvToPixelFormat(int32_t avFormat) {
  switch (avFormat) {
    case AV_PIX_FMT_YUV420P: return kPixelI420;
    case AV_PIX_FMT_YUYV422: return kPixelYuy2;
    case AV_PIX_FMT_RGB24: return kPixelRgb24;
    case AV_PIX_FMT_BGR24: return kPixelBgr24;
    case AV_PIX_FMT_YUVJ420P: return kPixelI420Full;
    case AV_PIX_FMT_RGBA: return kPixelRgba32;
    case AV_PIX_FMT_BGRA: return kPixelBgra32;
    case AV_PIX_FMT_RGB565LE: return kPixelRgb565;
    case AV_PIX_FMT_RGB555LE: return kPixelRgb555;  // never ARGB1555: the alpha bit is not known
    default: return kPixelNone;
  }
}
