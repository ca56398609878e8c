// Font faces for text tools: the installed faces as a sorted list, facts
// about a face, its ascent and descent per size, and the substitute for
// faces other systems lack.
#pragma once

#include <cstdint>

// A face name of a font description with its em size and GDI+ style bits.
struct LFontDescription {
  const char16_t* face = nullptr;
  float size = 0;
  int32_t style = 0;
};

// A singly linked list of face names, in UTF-16 ordinal order once listed.
struct LFaceNameList {
  struct Node {
    Node* next = nullptr;
    char16_t name[260] = {};
  };
  Node* head = nullptr;
  Node* cursor = nullptr;
  LFaceNameList() = default;
  LFaceNameList(const LFaceNameList&) = delete;
  LFaceNameList& operator=(const LFaceNameList&) = delete;
  ~LFaceNameList();
  void Clear();
};

// Ascent and descent in the description's units: the face's cell ascent
// (descent) per em times the size; 0.8 (0.2) of the size without a face.
float GetFontAscent(const LFontDescription& font);
float GetFontDescent(const LFontDescription& font);
// The substitute for a face the table names (exact match), else "".
const char16_t* GetFontFallbackName(const char16_t* face);
// Every installed face, each once, sorted; vertical ("@") and hidden (".")
// faces left out. The cursor is set to the first node.
void ListFontFamilies(LFaceNameList* list);
// Prepends the face unless an equal name is there.
void AddUniqueFontName(LFaceNameList* list, const char16_t* face);
// Bytes: a bold variant, an italic variant, a symbol variant, the family
// bits (the high four bits of the pitch and family byte).
void GetFontFaceTraits(uint8_t traits[4], const char16_t* face);
