// A video compressor's saved settings: one ".cfg" file per compressor in the
// user data folder (FOURCC, state size, state bytes, little-endian). On this
// platform the compressors are libavcodec's encoders and the state is their
// option text; their configuration dialog is the window layer's.
#pragma once

#include <cstdint>
#include <vector>

// No compressor offers a configuration dialog until the window layer gives
// one.
bool HasCodecConfigDialog(const char16_t* filterName);

// The state file of a compressor by its filter name (260): the name without
// control and forbidden characters, trailing spaces and dots, a reserved
// device name emptied, then ".cfg" in the user data folder.
bool GetCodecStatePath(const char16_t* filterName, char16_t* path);

// The state a file holds for fourcc: false for another codec's file, a size
// outside 1 to 31,999,999 or a short file.
bool ReadCodecState(const char16_t* path, uint32_t fourcc, std::vector<uint8_t>* state);
// Writes the file anew beside the old one, then moves it over.
bool WriteCodecState(const char16_t* path, uint32_t fourcc, const std::vector<uint8_t>& state);
