/*
 * Holds one picture, loaded from a path or copied from a caller's buffer, and paints it scaled and
 * centred. Both ways in end at the image field, and the drawn rectangle is worked out from it at
 * each paint, so moving or resizing the element needs no extra step. Requests that change the
 * picture also invalidate the element; calling LoadFromFile directly does not.
 */
#include "ui/element/ImageElement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "base/text/CharsetConversion.h"
#include "project/ClipServices.h"
#include "ui/element/ButtonElement.h"

bool IsRegularImageFile(const char16_t* path) {
  if (!path || !path[0]) return false;
  LUtf8Buf narrow(path);
  const int fd = open(narrow.text, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  // The open descriptor is examined, not the path again, so the answer is about the very file that
  // was opened.
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  close(fd);
  return regular;
}

LImageElement::LImageElement(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : LTextElement(parentPanel, elementId, r) {}

bool LImageElement::LoadFromFile(const char16_t* file) {
  CopyShortText(path, file);
  // The picture is decoded into a local buffer and swapped in only on success. A failure empties
  // the element instead of keeping the previous picture, while path still holds the name that was
  // tried.
  LImageBuffer loaded;
  if (!IsRegularImageFile(path) || !LoadImageFile(&loaded, path, kImageElementLoadLimit)) {
    image.Reset();
    return false;
  }
  image.Swap(loaded);
  return true;
}

LFloatRect LImageElement::FittedRect() const {
  if (!IsUsableImage(image) || IsEmptyRect(rect)) return {};
  const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
  // The smaller ratio makes both sides fit. A 200x100 picture in a 100x100 rectangle gets min(0.5,
  // 1) = 0.5, so it is drawn 100x50 with 25 pixels free above and below.
  const float scale = std::min(Width() / w, Height() / h);
  const float fitW = w * scale, fitH = h * scale;
  const float left = rect.left + (Width() - fitW) * 0.5f, top = rect.top + (Height() - fitH) * 0.5f;
  return {left, top, left + fitW, top + fitH};
}

void LImageElement::Paint(LDrawContext& context) {
  const LFloatRect at = FittedRect();
  if (IsEmptyRect(at)) return;
  context.DrawImageBuffer(image, at.left, at.top, at.right - at.left, at.bottom - at.top, opacity, 4);
}

int32_t LImageElement::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case 0x0A000405:
      // The answer is 1 even when loading fails; the element then simply shows nothing.
      LoadFromFile(reinterpret_cast<const char16_t*>(request.value));
      InvalidateSelf();
      return 1;
    case 0x12000E29: {
      auto* source = static_cast<const LImageBuffer*>(ReadRequestBlock(request, sizeof(LImageBuffer), true));
      if (!source) return 1;
      image.CopyFrom(*source);
      InvalidateSelf();
      return 1;
    }
    case 0x10000E2A: {
      if (!request.value) return 6;
      auto* out = static_cast<LFloatRect*>(ReadRequestBlock(request, 16, false));
      if (out) *out = {0, 0, static_cast<float>(image.width), static_cast<float>(image.height)};
      return 1;
    }
    case kReqIsTabStop:
      if (request.value) *reinterpret_cast<uint8_t*>(request.value) = 0;
      return 1;
    case 0x1C000401:
    case 0x1C000402:
      // The picture's width and height can only be read; an attempt to set them is reported
      // through the status, not the return value.
      if (RequestIsSet(request)) {
        request.status = kRequestStatusWrongKind;
        return 1;
      }
      if (request.value)
        *reinterpret_cast<float*>(request.value) =
            static_cast<float>(request.code == 0x1C000401 ? image.width : image.height);
      return 1;
    default:
      return LTextElement::HandleRequest(request);
  }
}
