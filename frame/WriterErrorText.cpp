/*
 * Picks a message by the null kind and formats it into the caller's array; the encoder case also
 * looks up a component path to name in the text.
 */
#include "frame/WriterErrorText.h"

#include "base/text/Format.h"
#include "frame/ComponentLookup.h"
#include "frame/FrameSource.h"

void GetWriterErrorText(uint8_t nullKind, char16_t* out) {
  // The pointer carries no size, so this must not exceed the room that callers are told to
  // provide.
  constexpr uint64_t kCapacity = 260;
  if (nullKind == kFrameNullOutOfMemory) {
    FormatToArray(out, kCapacity, u"Ran out of memory. Please close some other apps and retry.");
  } else if (nullKind == kFrameNullEncoder) {
    char16_t path[kComponentPathCapacity];
    LookUpInstalledComponent(u"x264enc7x64", path);
    FormatToArrayArgs(out, kCapacity,
                      u"Codec component is corrupted, missing or inaccessible. "
                      u"Please delete the component %s and retry.",
                      FormatArgs(static_cast<const char16_t*>(path)).data());
  } else {
    FormatToArray(out, kCapacity, u"Unknown error.");
  }
}
