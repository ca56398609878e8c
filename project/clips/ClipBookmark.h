// LClipBookmark: one named, coloured mark at a position of a clip; a clip
// keeps them in a singly linked list, newest first.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

struct LClipBookmark {
  LClipBookmark* next = nullptr;
  char16_t name[kMaxPath] = {};  // at most 259 characters
  int64_t position = 0;          // milliseconds
  uint32_t colour = 0;
};
