/*
 * Fills text nodes and sets text values in keyed lists, with null text taken as empty.
 */
#include "base/containers/ListRoutines.h"

void InitTextNode(LTextNode* node, const char16_t* text) {
  node->next = nullptr;
  uint64_t i = 0;
  // Stopping one short keeps a slot for the terminator.
  if (text)
    for (; i + 1 < static_cast<uint64_t>(kMaxPath) && text[i]; ++i) node->text[i] = text[i];
  node->text[i] = 0;
}

bool SetIntKeyText(LIntKeyTextNode*& list, int32_t key, const char16_t* text) {
  return SetKeyedValue(list, key, LStringW(text ? text : u""));
}
