// The codec streams of coded WAV files, served by libavcodec: IMA and
// Microsoft ADPCM, G.711 A-law and µ-law, GSM 6.10 and MP3. The start-up
// registers OpenWavCodecEncoder as the encoding stage's stream opener.
#pragma once

#include "audio/AcmFormats.h"
#include "audio/files/AcmEncoder.h"

// Format tags: 0x0002 Microsoft ADPCM and 0x0011 IMA ADPCM (the block align,
// or 256 bytes per channel per 11025 Hz up to 1024 when 0; 4 bits), 0x0006
// A-law and 0x0007 µ-law (8 bits), 0x0031 GSM 6.10 (8000 Hz mono, 65-byte
// blocks of 320 frames), 0x0055 MP3 (bytes per second × 8 as the bit rate,
// 64 kbit/s per channel when 0). The record the stream writes carries the
// extra bytes these formats have in WAV files. Any other tag, or a rate,
// channel count or block size the codec refuses: null with the reason.
LAcmCodecStream* OpenWavCodecEncoder(const LWaveFormat& target, char16_t* error);

// The formats of those encoders that the installed FFmpeg has, codec after
// codec, each record exactly as its files will carry it (the stream is
// opened to learn it); the start-up registers this as the format lister.
// Descriptions: "%d Hz, %d Bit, Mono"/"Stereo" for ADPCM and G.711, "%d Hz,
// Mono" for GSM 6.10, "%d kBit/s, %d Hz, Mono"/"Stereo" for MP3.
int ListWavCodecFormats(LAcmFormatEntry* out, int max);
