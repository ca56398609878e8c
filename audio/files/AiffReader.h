// Opening AIFF and AIFC files as streams: the big-endian chunk walk, the
// "COMM" format and the plain-sample stream over the "SSND" data.
#pragma once

#include "base/media/AudioSource.h"

// Always yields a stream; a silent one carries the reason: 4 the file cannot
// be opened, 3 a missing or damaged header (a chunk of 2^31 bytes or more, a
// short or oversized "COMM", no "SSND" after "COMM", a rate that cannot be
// read), 7 a compression type or sample size without decoder here.
void OpenAiffFileSource(LAudioSourceRef* out, const char16_t* path);
