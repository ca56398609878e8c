// What a sequence render hands out: frames of exactly the size and pixel
// format it states. Track layers come at their fitted size, in their own
// pixel format and with the alpha of fades and opacity; an encoder or a
// screen takes them as they come, so bars, conversion and the composite
// over black are done here, once, at the end of the graph.
#pragma once

#include "frame/FrameSource.h"

// Makes frame a picture of the format: a smaller picture centred, and,
// unless keepAlpha (alpha formats only), a picture with transparent pixels
// laid over opaque black. scratch is reused between calls. A frame that
// already conforms is left untouched; false when no picture could be made.
bool ConformSequenceFrame(LVideoFrame& frame, const LImageFormat& format, bool keepAlpha, LVideoFrame& scratch);
