// The Layer III Huffman code tables in the standard's listing form; the
// decoder builds its lookup tables from them once per process.
#pragma once

#include <cstdint>

struct LLayer3HuffmanSource {
  uint8_t table;      // the table number (32 and 33 for count1 tables A and B)
  uint8_t dimension;  // values per axis (16 for the count1 tables: one axis of 16 indices)
  uint16_t count;     // entries
  const uint8_t* lengths;
  const uint32_t* codes;
};

inline constexpr int kLayer3HuffmanSourceCount = 17;
extern const LLayer3HuffmanSource kLayer3HuffmanSources[kLayer3HuffmanSourceCount];
