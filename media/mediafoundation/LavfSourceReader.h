// The source reader of the Media Foundation role over libavformat: native
// (compressed) stream types as the platform describes them, and samples
// with H.264 and HEVC in start-code form, parameter sets before key frames.
#pragma once

#include <cstdint>

class LMfSourceReaderRole;

// Null, with a failure in *result, when the file cannot be opened.
LMfSourceReaderRole* CreateLavfSourceReader(const char16_t* path, int32_t* result);
