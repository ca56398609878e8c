// HEIF box readers: the contents of the meta box's iloc, iinf, iref and
// iprp boxes as lists, an item's bytes gathered from its extents, and the
// primary image's type and size found through them. Multi-byte fields are
// big-endian; truncated or oversized input ends a reading with false.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class LBufferedFile;

// A bounded byte source: a read of n bytes copies what is left of them and
// fails when fewer were there (the position still advances).
struct LMemoryReader {
  const uint8_t* start = nullptr;
  uint64_t size = 0;
  uint64_t position = 0;

  LMemoryReader(const uint8_t* data, uint64_t bytes) : start(data), size(bytes) {}
  uint64_t Remaining() const { return position < size ? size - position : 0; }
  bool Read(void* out, uint64_t n);
  bool Skip(uint64_t n);
};

struct LHeifExtent {
  uint64_t index = 0, offset = 0, length = 0;
};

struct LHeifItemLocation {
  uint32_t itemId = 0;
  uint8_t version = 0;
  uint16_t dataReference = 0;
  uint64_t baseOffset = 0;
  uint16_t construction = 0;  // 0 file offset, 1 idat, 2 item offset
  std::vector<LHeifExtent> extents;
};

struct LHeifItemInfo {
  uint32_t itemId = 0;
  uint64_t type = 0;  // four-character code
};

struct LHeifItemReference {
  uint32_t from = 0;
  std::vector<uint32_t> to;
  uint32_t type = 0;
};

// The HEVC decoder configuration record.
struct LHevcConfig {
  struct NalArray {
    uint8_t completeness = 0, type = 0;
    std::vector<std::vector<uint8_t>> units;
  };
  uint8_t version = 0, profileSpace = 0, tier = 0, profile = 0;
  uint32_t compatibility = 0;
  uint8_t constraints[6] = {};
  uint8_t level = 0;
  uint16_t segmentation = 0;
  uint8_t parallelism = 0, chroma = 0, lumaDepthMinus8 = 0, chromaDepthMinus8 = 0;
  uint16_t frameRate = 0;
  uint8_t constantFrameRate = 0, temporalLayers = 0, temporalNested = 0, lengthSizeMinusOne = 0;
  std::vector<NalArray> arrays;
};

// What ipma assigns to one item; copies share the decoder configuration.
struct LHeifItemProperties {
  uint32_t width = 0, height = 0;
  int32_t rotation = 0;  // degrees
  bool transformed = false;
  std::shared_ptr<const LHevcConfig> hevc;
};

constexpr uint32_t HeifFourCc(const char (&code)[5]) {
  return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
         uint8_t(code[3]);
}

bool ReadBigEndianN(LMemoryReader& reader, int n, uint64_t* value);
bool ReadBigEndian64(LMemoryReader& reader, uint64_t* value);
// Size (a 64-bit size after a 32-bit 1) and type; false when truncated or
// below the header's own size.
bool ReadBoxHeader(LMemoryReader& reader, uint32_t* type, uint64_t* size);

bool ReadItemLocations(LMemoryReader& reader, std::vector<LHeifItemLocation>* list);
bool ReadItemInfos(LMemoryReader& reader, std::vector<LHeifItemInfo>* list);
bool ReadItemReferences(LMemoryReader& reader, uint64_t boxEnd, std::vector<LHeifItemReference>* list);
bool ReadItemProperties(LMemoryReader& reader, uint64_t boxEnd, std::map<uint32_t, LHeifItemProperties>* map);
bool ReadHevcConfig(LHevcConfig* config, LMemoryReader& reader);

// The item's bytes in extent order, from the source block (or idat for
// construction method 1); false without the item, for item offsets, past
// the source, or when the memory check refuses the total.
bool ReadItemData(const LMemoryReader& source, const std::vector<LHeifItemLocation>& locations,
                  const uint8_t* idat, uint64_t idatSize, uint32_t itemId, std::vector<uint8_t>* out);
bool ReadItemData(LBufferedFile& source, const std::vector<LHeifItemLocation>& locations, const uint8_t* idat,
                  uint64_t idatSize, uint32_t itemId, std::vector<uint8_t>* out);

// The primary item of a HEIF file's meta box.
struct LHeifPrimaryInfo {
  uint32_t itemId = 0;
  uint32_t type = 0;  // four-character code, "hvc1", "grid", ...
  LHeifItemProperties properties;
};
bool ReadHeifPrimaryInfo(const uint8_t* data, uint64_t size, LHeifPrimaryInfo* info);
