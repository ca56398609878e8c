// Telling a DVD-Video disc image from other ".iso" files: the title set
// VOBs ("VTS_<title>_<part>.VOB") in its "VIDEO_TS" folder.
#pragma once

#include <cstdint>
#include <vector>

struct LDvdVob {
  int32_t title = 0;  // 1 to 99
  int32_t part = 0;   // 1 to 9
  uint64_t position = 0;  // byte offset in the image: first sector x 2048
  uint64_t size = 0;
};

class LIsoImageReader;

// The title set VOBs of an opened image's "VIDEO_TS" folder, ordered by
// title and part; false when the image has no such folder or it is damaged.
bool ListDvdVideoVobs(LIsoImageReader& image, std::vector<LDvdVob>* vobs);
// True when the image file opens as ISO 9660 and holds at least one title
// set VOB.
bool IsDvdVideoImage(const char16_t* imagePath);
