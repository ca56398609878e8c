// The video decoder transform of the Media Foundation role over libavcodec
// (send/receive): decoded pictures come out as contiguous IYUV, YV12, NV12
// or YUY2 blocks in the decoder's own memory, or as P010 copies of 10-bit
// pictures.
#pragma once

#include <cstdint>

class LMfTransform;

// The transform for an input subtype, or null when libavcodec has no
// decoder for it.
LMfTransform* CreateLavcVideoTransform(uint32_t subtype);
