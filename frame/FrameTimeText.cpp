#include "frame/FrameTimeText.h"

#include "base/text/Format.h"

void FormatMsTime(const int64_t* ms, char16_t* out) {
  // The magnitude in unsigned arithmetic: the most negative time has no
  // positive counterpart of its own type.
  uint64_t magnitude = *ms < 0 ? 0 - static_cast<uint64_t>(*ms) : static_cast<uint64_t>(*ms);
  auto hours = static_cast<int64_t>(magnitude / 3600000);
  auto minutes = static_cast<int64_t>(magnitude / 60000 % 60);
  auto seconds = static_cast<int64_t>(magnitude / 1000 % 60);
  auto tenths = static_cast<int64_t>(magnitude % 1000 / 100);
  FormatToArrayArgs(out, kMsTimeTextCapacity, *ms < 0 ? u"-%lld:%.2lld:%.2lld.%.1lld" : u"%lld:%.2lld:%.2lld.%.1lld",
                    FormatArgs(hours, minutes, seconds, tenths).data());
}
