// The program's resources: byte blocks by (type, id), added once at
// start-up and read for the rest of the process. A block never moves or
// changes once added, so the pointers handed out stay valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint16_t RT_BITMAP = 2;
inline constexpr uint16_t RT_MENU = 4;
inline constexpr uint16_t RT_DIALOG = 5;
inline constexpr uint16_t RT_RCDATA = 10;

// False (and nothing added) when the type already has a block of that id.
bool PlatformAddResource(uint16_t type, int32_t id, std::vector<uint8_t> bytes);
// The block and its size; false when there is none.
bool PlatformFindResource(uint16_t type, int32_t id, const uint8_t** data, size_t* size);
// The ids of the type, ascending.
std::vector<int32_t> PlatformResourceIds(uint16_t type);
