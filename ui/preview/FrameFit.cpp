/*
 * Scales the frame to the client's height, or to its width when that would be too wide.
 */
#include "ui/preview/FrameFit.h"

void FitFrameRect(LRect* out, int32_t cw, int32_t ch, int32_t fw, int32_t fh) {
  if (!out || cw <= 0 || ch <= 0 || fw <= 0 || fh <= 0) return;
  if (cw == fw && ch == fh) {
    *out = {0, 0, cw, ch};
    return;
  }
  // 1920 x 1080 in 800 x 600 gives w = 1066, so 800 x 450 is used.
  int64_t w = int64_t(ch) * fw / fh, h = ch;
  if (w > cw) {
    w = cw;
    h = int64_t(cw) * fh / fw;
  }
  *out = {int32_t((cw - w) / 2), int32_t((ch - h) / 2), int32_t((cw + w) / 2), int32_t((ch + h) / 2)};
}
