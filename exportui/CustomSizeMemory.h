// The five custom sizes the format panels remember ("CustomWidth1".."5" and
// "CustomHeight1".."5" of "ExportDialog", most recent first; the list ends
// at the first zero pair), and the 360 page's set-aside of the sizes that
// are not 2:1.
#pragma once

#include <array>
#include <cstdint>

struct LCustomSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const LCustomSize&) const = default;
};
using LCustomSizes = std::array<LCustomSize, 5>;

LCustomSizes ReadCustomSizes();
void WriteCustomSizes(const LCustomSizes& sizes);
// The leading non-zero pairs.
int32_t CustomSizeCount(const LCustomSizes& sizes);
// The new size first, then the old ones up to the first zero pair (the
// fifth drops out).
LCustomSizes PushCustomSize(const LCustomSizes& sizes, LCustomSize size);

// The 360 page shows only 2:1 sizes. The others are taken out in memory
// while the page is open and put back after the kept ones when it closes:
// the store is written once, on close, so a crash in between loses nothing.
struct LSetAsideSizes {
  LCustomSizes shown;  // the 2:1 sizes, in their order
  LCustomSizes aside;  // the others, in the order found
};
LSetAsideSizes SetAsideNonTwoToOne(const LCustomSizes& sizes);
// shown (as the page leaves it) followed by aside, as far as five places go.
LCustomSizes RestoreSetAside(const LCustomSizes& shown, const LCustomSizes& aside);
