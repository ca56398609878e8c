// The ".wff" wave-format files that the AVI and Xvid settings point to: the
// audio format picked for a compressor (1028 bytes: the format block, zero
// fill, and the codec driver's maker and product ids), their default paths
// and the default PCM file.
#pragma once

// The user data folder, a separator, section + suffix ("_AVI", "_XVID") and
// ".wff", into out (260). False, out empty, when it does not fit.
bool DefaultWaveFormatPath(const char16_t* section, const char16_t* suffix, char16_t* out);

// Writes PCM, 2 channels, 44100 Hz, 16 bits, zero ids, replacing the file
// whole; false when it cannot be written.
bool WriteDefaultWaveFormatFile(const char16_t* path);
