// Test helpers for "lsdf" files: expected bytes built by hand, apart from
// the writer under test.
#pragma once

#include <cstdint>
#include <string>

#include "RiffBytes.h"
#include "SdfDump.h"

inline std::string SdfChunkBytes(uint16_t tag, uint16_t type, const std::string& payload) {
  return Le(tag, 2) + Le(type, 2) + Le(payload.size(), 8) + payload;
}

inline std::string SdfFileBytes(uint32_t kind, const std::string& rootPayload) {
  return "lsdf" + Le(1, 2) + Le(kind, 4) + Le(1, 2) + SdfChunkBytes(0, 0, rootPayload) + "lsdf";
}
