// The image file type table (codes 0-40): names, what the system can read
// and write, and which downloadable component a type needs; with the
// supported-type question and the component lookup of the codecs.
#pragma once

#include <cstdint>

class LProgressSink;

struct LImageFileTypeInfo {
  const char16_t* keyName;
  const char16_t* displayName;
  const char16_t* description;
  uint8_t canDecode;
  uint8_t canEncode;
  uint8_t hasSaveSettings;
  uint8_t severalImages;
  int32_t component;  // -1 none
};

inline constexpr int32_t kImageFileTypeCount = 41;

// The row of a code 0-40; null otherwise.
const LImageFileTypeInfo* GetImageFileTypeInfo(int32_t type);
// The registered name of component index 0-7; null otherwise.
const char16_t* GetCodecComponentName(int32_t index);

// Mode 2 reading (can-decode), 3 writing (can-encode); SVG and codes
// outside 0-40 are never supported.
bool IsImageTypeSupported(int32_t type, int32_t mode);

// Fills path (260 characters) with the component a type needs; true with
// an empty path when none is needed. Components are looked up in the
// component store, which maps them to the system's installed libraries;
// nothing is downloaded from here.
bool LocateCodecComponent(int32_t type, LProgressSink& sink, char16_t* path);
