#include "frame/AvPixelFormat.h"

#include "frame/PixelFormat.h"

int32_t PixelFormatToAv(int32_t format) {
  switch (format) {
    case kPixelBgra32: return 30;
    case kPixelBgr24: return 3;
    case kPixelRgb565: return 44;
    case kPixelArgb1555:
    case kPixelRgb555: return 46;
    case kPixelRgba32: return 28;
    case kPixelRgb24: return 2;
    case kPixelYuy2: return 1;
    case kPixelI420: return 0;
    case kPixelI420Full: return 12;
    case kPixelNv12: return 25;
    default: return -1;
  }
}

int32_t AvToPixelFormat(int32_t avFormat) {
  switch (avFormat) {
    case 0: return kPixelI420;
    case 1: return kPixelYuy2;
    case 2: return kPixelRgb24;
    case 3: return kPixelBgr24;
    case 12: return kPixelI420Full;
    case 28: return kPixelRgba32;
    case 30: return kPixelBgra32;
    case 44: return kPixelRgb565;
    case 46: return kPixelRgb555;  // never ARGB1555: the alpha bit is not known
    default: return kPixelNone;
  }
}
