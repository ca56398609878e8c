// Opening RIFF/WAVE files as audio streams: the chunk walk, the "fmt "
// record and the choice of the stream for its encoding (PCM and float,
// A-law and µ-law, or a codec), plus the hooks through which the codec
// readers join in.
#pragma once

#include <cstdint>

#include "audio/WaveFormat.h"
#include "base/media/AudioSource.h"
#include "platform/File.h"

// Always yields a stream; its state tells why it is not usable: 4 the file
// cannot be opened, 3 no RIFF/WAVE header, a broken chunk, a "fmt " chunk of
// the wrong size, no "data" chunk or channels (1..255) or rate (1..196000)
// out of range, 5 an encoding without decoder (float of other than 32 or 64
// bits included), 7 the encodings 34, 69 and 624, which the opener's later
// stages decode.
void OpenWavFileSource(LAudioSourceRef* out, const char16_t* path);

// The readers of encodings other than PCM, float, A-law and µ-law. The codec
// reader gets the open file (positioned at the first data byte; it takes the
// handle over by setting *file invalid), the format record (an extensible
// record with a known sub-format already turned into that tag, extension
// size 0), the raw "fmt " bytes and the data size. The MPEG reader gets the
// path of a file the codec reader could not serve in format 85. Registered
// by the codec layer when it starts; tests register doubles. Without them
// such files get state 5.
using LWavCodecReader = void (*)(LAudioSourceRef* out, LFileHandle* file, const LWaveFormat& format,
                                 const uint8_t* fmtChunk, uint32_t fmtSize, uint64_t dataSize);
using LWavMpegReader = void (*)(LAudioSourceRef* out, const char16_t* path);
void SetWavCodecReaders(LWavCodecReader codec, LWavMpegReader mpeg);
