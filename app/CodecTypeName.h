// The names the usage counters and failure records give the system's video
// codec type numbers ("mvc.H264", "xvc.VP9").
#pragma once

#include <cstdint>

// "H264" for 1 ... "ProRes" for 26; "UNKN" for any other number (23 included).
const char16_t* CodecTypeName(int32_t type);
