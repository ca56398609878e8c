// The input method's composition per window, in place of the system's
// input contexts: what a display's input method composes (the composition
// string with its attributes and clauses, the cursor) and the result it
// commits, read back the way ImmGetCompositionString gives them. Whoever
// feeds a window's composition posts WM_IME_STARTCOMPOSITION, then
// WM_IME_COMPOSITION with the GCS_ flags that changed, then
// WM_IME_ENDCOMPOSITION to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Window.h"

inline constexpr uint32_t WM_IME_STARTCOMPOSITION = 0x010D;
inline constexpr uint32_t WM_IME_ENDCOMPOSITION = 0x010E;
inline constexpr uint32_t WM_IME_COMPOSITION = 0x010F;

inline constexpr uint32_t GCS_COMPSTR = 0x0008;
inline constexpr uint32_t GCS_COMPATTR = 0x0010;
inline constexpr uint32_t GCS_COMPCLAUSE = 0x0020;
inline constexpr uint32_t GCS_CURSORPOS = 0x0080;
inline constexpr uint32_t GCS_RESULTSTR = 0x0800;

inline constexpr uint8_t ATTR_INPUT = 0;
inline constexpr uint8_t ATTR_TARGET_CONVERTED = 1;
inline constexpr uint8_t ATTR_CONVERTED = 2;
inline constexpr uint8_t ATTR_TARGET_NOTCONVERTED = 3;

struct LImeComposition {
  std::u16string composition;
  std::vector<uint8_t> attributes;  // one per character of the composition
  std::vector<uint32_t> clauses;    // character offsets of the clauses, 0 first
  int32_t cursor = 0;
  std::u16string result;
};

// Sets (or, with an empty record, clears) the window's composition; false
// for no such window.
bool PlatformSetImeComposition(PlatformWindow window, const LImeComposition& composition);
// The part asked for (one GCS_ flag): the bytes it takes when buffer is
// null or bytes is 0, else how many were copied (at most bytes); the
// cursor position itself for GCS_CURSORPOS; -1 for an unknown flag.
int32_t PlatformImmGetCompositionString(PlatformWindow window, uint32_t part, void* buffer, int32_t bytes);
