// The decoders of uncompressed audio tracks (integer and float PCM in either
// byte order, G.711 mu-law and A-law): each packet's bytes are converted to
// floats on demand. Every factory gives null when the object cannot be made.
#pragma once

#include <cstdint>

class LAudioDecoder;

// bits 1-8: unsigned 8-bit; 9-16, 17-24, 25-32: signed 16, 24, 32-bit in the
// byte order of the flag; null for 0 or above 32.
LAudioDecoder* CreatePcmAudioDecoder(int32_t rate, int32_t channels, int32_t bits, bool bigEndian);
// bits 1-32: 32-bit float; 33-64: 64-bit float; null for 0 or above 64.
LAudioDecoder* CreateFloatPcmAudioDecoder(int32_t rate, int32_t channels, int32_t bits, bool bigEndian);
LAudioDecoder* CreateFloat32AudioDecoder(int32_t rate, int32_t channels);
LAudioDecoder* CreateFloat64AudioDecoder(int32_t rate, int32_t channels);
LAudioDecoder* CreateMuLawAudioDecoder(int32_t rate, int32_t channels);
LAudioDecoder* CreateALawAudioDecoder(int32_t rate, int32_t channels);
