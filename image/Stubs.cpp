/*
 * Refuses GIF and MPO decoding with result 2, leaving the request unchanged.
 */
#include "image/FormatCodecs.h"
int DecodeGifImage(LProgressSink&, LImageCodecRequest&) { return 2; }
int DecodeMpoImage(LProgressSink&, LImageCodecRequest&) { return 2; }
