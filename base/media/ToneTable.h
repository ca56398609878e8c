// The tone curve of a brightness, contrast and gamma adjustment, as a table
// over 8-bit levels or over every RGB565 value.
#pragma once

#include <cstdint>

class LToneTable {
 public:
  int32_t brightness = 0;  // added to each 8-bit level
  int32_t contrast = 0;    // percent; 0 leaves contrast alone
  double gamma = 1.0;
  bool dirty = true;       // set by the owner after changing a setting
  bool rgb565 = false;     // the mode the tables were last built for
  uint8_t levels[256] = {};
  uint16_t* rgb565Table = nullptr;  // 65536 entries, allocated on first use

  LToneTable() = default;
  LToneTable(const LToneTable&) = delete;
  LToneTable& operator=(const LToneTable&) = delete;
  ~LToneTable();

  // Builds the table of the mode (false: 8-bit levels, true: RGB565) unless
  // it is already built for that mode and not dirty. False when the RGB565
  // table cannot be allocated.
  bool Build(bool rgb565Mode);

  // The curve for one 8-bit level.
  uint8_t Curve(int32_t level) const;
};
