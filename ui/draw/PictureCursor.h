// A cursor made from a picture (the eyedropper's), its hot spot one pixel in
// from the left and 22 down.
#pragma once

#include <cstdint>

struct LImageBuffer;

// Destroys the cursor *cursor held (0: none) and makes a new one, shown
// wherever the picture's alpha is not 0. False, with *cursor 0, when no
// cursor could be made.
bool CreateCursorFromImageBuffer(uint32_t* cursor, const LImageBuffer& buffer);
